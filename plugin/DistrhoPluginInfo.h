// The kit's settings for this plug-in, read by every format wrapper.
#ifndef DISTRHO_PLUGIN_INFO_H_INCLUDED
#define DISTRHO_PLUGIN_INFO_H_INCLUDED

// Name, vendor and categories are written once, in the configured identity header.
#include "plugin/Identity.hpp"

#define DISTRHO_PLUGIN_BRAND HESTRAN_VENDOR
#define DISTRHO_PLUGIN_NAME  HESTRAN_PLUGIN_NAME

// Stable keys in saved LV2 projects and presets; no hyphen, which some LV2 hosts cannot
// address in preset URIs. The four-character codes live in Identity.hpp.
#define DISTRHO_PLUGIN_URI "urn:quorvel:hestran"

#define DISTRHO_PLUGIN_NUM_INPUTS  2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2

#define DISTRHO_PLUGIN_WANT_PROGRAMS      1
#define DISTRHO_PLUGIN_WANT_STATE         0
#define DISTRHO_PLUGIN_WANT_LATENCY       0
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT    0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT   0
#define DISTRHO_PLUGIN_WANT_TIMEPOS       0
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 0
#define DISTRHO_PLUGIN_IS_RT_SAFE         1

// The kit turns the editor off by itself in builds made without its drawing library.
#define DISTRHO_PLUGIN_HAS_UI      1
#define DISTRHO_UI_USE_NANOVG      1
#define DISTRHO_UI_USER_RESIZABLE  1
#define DISTRHO_UI_DEFAULT_WIDTH   780
#define DISTRHO_UI_DEFAULT_HEIGHT  520

#define DISTRHO_PLUGIN_VST3_CATEGORIES HESTRAN_VST3_CATEGORIES
#define DISTRHO_PLUGIN_LV2_CATEGORY    "lv2:DynamicsPlugin"

#endif
