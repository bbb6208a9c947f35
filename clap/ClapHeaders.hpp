// The CLAP C headers this binding uses, from the installed kit (CLAP 1.1). The kit's copy
// has no tail extension; its id and table are declared here from the published interface.
#pragma once

#include "clap/entry.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"

extern "C" {

static const char kClapExtTail[] = "clap.tail";

typedef struct hestran_clap_plugin_tail
{
    // [main-thread, audio-thread] the tail in samples.
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} hestran_clap_plugin_tail_t;

}
