// The messages the controller sends the audio component through the host's connection:
// "this program was chosen", so that the component loads it at once, not only with the next
// block, and "this control now has this value", which the component keeps in case no block
// comes to carry the host's edit before its state is saved. The message object comes from
// the host (IHostApplication::createInstance) when it offers one, else it is a small one of
// our own.
#pragma once

#include "plugin/ParamSpecs.hpp"
#include "vst3/ComSupport.hpp"
#include "vst3/HostParameters.hpp"

#include "travesty/host.h"
#include "travesty/message.h"

#include <cmath>
#include <cstring>

namespace quorvel::vst3 {

constexpr char kProgramMessageId[] = "QuorvelHestran.program";
constexpr char kProgramAttribute[] = "program";
constexpr char kControlMessageId[] = "QuorvelHestran.control";
constexpr char kControlIdAttribute[] = "id";
constexpr char kControlValueAttribute[] = "plain";

// A message holding integer and floating-point attributes, which is all this plug-in sends.
class OwnMessage
{
public:
    OwnMessage()
        : fMessageSlot{&kMessageTable, this}, fAttributeSlot{&kAttributeTable, this}
    {
    }

    v3_result queryInterface(const v3_tuid iid, void** object) noexcept
    {
        if (object == nullptr)
            return V3_INVALID_ARG;
        *object = nullptr;
        if (iid == nullptr)
            return V3_INVALID_ARG;
        if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_message_iid))
            *object = &fMessageSlot;
        else if (sameTuid(iid, v3_attribute_list_iid))
            *object = &fAttributeSlot;
        if (*object == nullptr)
            return V3_NO_INTERFACE;
        ref();
        return V3_OK;
    }
    uint32_t ref() noexcept { return fRefs.ref(); }
    uint32_t unref() noexcept
    {
        uint32_t remaining = 0;
        if (fRefs.unref(remaining))
            delete this;
        return remaining;
    }

    // The message as a host would hand it out, holding the one reference of its creation.
    v3_message** asMessage() noexcept { return reinterpret_cast<v3_message**>(&fMessageSlot); }

private:
    using MessageSlot = InterfaceSlot<OwnMessage, v3_message_cpp>;
    using AttributeSlot = InterfaceSlot<OwnMessage, v3_attribute_list_cpp>;

    static constexpr size_t kMaxAttributes = 4;
    static constexpr size_t kMaxIdLength = 63;

    struct Attribute
    {
        char id[kMaxIdLength + 1];
        bool isFloat;
        int64_t value;
        double floatValue;
    };

    // The attribute of that id, made when it is new; nullptr when the list is full or the id
    // unusable.
    Attribute* slotFor(const char* id) noexcept
    {
        if (id == nullptr || std::strlen(id) > kMaxIdLength)
            return nullptr;
        Attribute* slot = find(id);
        if (slot == nullptr && fAttributeCount < kMaxAttributes)
        {
            slot = &fAttributes[fAttributeCount++];
            std::strcpy(slot->id, id);
        }
        return slot;
    }

    v3_result setInt(const char* id, int64_t value) noexcept
    {
        Attribute* slot = slotFor(id);
        if (slot == nullptr)
            return id == nullptr ? V3_INVALID_ARG : V3_FALSE;
        slot->isFloat = false;
        slot->value = value;
        return V3_OK;
    }

    v3_result setFloat(const char* id, double value) noexcept
    {
        Attribute* slot = slotFor(id);
        if (slot == nullptr)
            return id == nullptr ? V3_INVALID_ARG : V3_FALSE;
        slot->isFloat = true;
        slot->floatValue = value;
        return V3_OK;
    }

    // An attribute is read back only as the type it was stored with, as hosts' lists do.
    v3_result getInt(const char* id, int64_t* value) const noexcept
    {
        const Attribute* slot = id != nullptr ? find(id) : nullptr;
        if (slot == nullptr || slot->isFloat || value == nullptr)
            return V3_FALSE;
        *value = slot->value;
        return V3_OK;
    }

    v3_result getFloat(const char* id, double* value) const noexcept
    {
        const Attribute* slot = id != nullptr ? find(id) : nullptr;
        if (slot == nullptr || !slot->isFloat || value == nullptr)
            return V3_FALSE;
        *value = slot->floatValue;
        return V3_OK;
    }

    const Attribute* find(const char* id) const noexcept
    {
        for (size_t i = 0; i < fAttributeCount; ++i)
            if (std::strcmp(fAttributes[i].id, id) == 0)
                return &fAttributes[i];
        return nullptr;
    }
    Attribute* find(const char* id) noexcept
    {
        return const_cast<Attribute*>(static_cast<const OwnMessage*>(this)->find(id));
    }

    ~OwnMessage() = default;

    static const v3_message_cpp kMessageTable;
    static const v3_attribute_list_cpp kAttributeTable;

    MessageSlot fMessageSlot;
    AttributeSlot fAttributeSlot;
    RefCount fRefs;
    char fId[kMaxIdLength + 1] = {};
    Attribute fAttributes[kMaxAttributes] = {};
    size_t fAttributeCount = 0;
};

inline const v3_message_cpp OwnMessage::kMessageTable = {
    kUnknownOf<MessageSlot>,
    {
        [](void* self) -> const char* { return MessageSlot::from(self)->fId; },
        [](void* self, const char* id) {
            if (id != nullptr)
                copyText(MessageSlot::from(self)->fId, id, sizeof(OwnMessage::fId));
        },
        [](void* self) -> v3_attribute_list** {
            // Not a new reference: the list lives as long as its message, as hosts' do.
            return reinterpret_cast<v3_attribute_list**>(&MessageSlot::from(self)->fAttributeSlot);
        },
    },
};

inline const v3_attribute_list_cpp OwnMessage::kAttributeTable = {
    kUnknownOf<AttributeSlot>,
    {
        [](void* self, const char* id, int64_t value) -> v3_result {
            return AttributeSlot::from(self)->setInt(id, value);
        },
        [](void* self, const char* id, int64_t* value) -> v3_result {
            return AttributeSlot::from(self)->getInt(id, value);
        },
        [](void* self, const char* id, double value) -> v3_result {
            return AttributeSlot::from(self)->setFloat(id, value);
        },
        [](void* self, const char* id, double* value) -> v3_result {
            return AttributeSlot::from(self)->getFloat(id, value);
        },
        [](void*, const char*, const int16_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
        [](void*, const char*, int16_t*, uint32_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
        [](void*, const char*, const void*, uint32_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
        [](void*, const char*, const void**, uint32_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
    },
};

// A new message with that id from the host's factory, else one of our own. The caller
// releases it.
inline v3_message** createMessage(v3_host_application** host, const char* messageId) noexcept
{
    v3_message** message = nullptr;
    if (host != nullptr)
    {
        v3_tuid classId;
        v3_tuid interfaceId;
        std::memcpy(classId, v3_message_iid, sizeof(v3_tuid));
        std::memcpy(interfaceId, v3_message_iid, sizeof(v3_tuid));
        void* created = nullptr;
        if (v3_cpp_obj(host)->create_instance(host, classId, interfaceId, &created) == V3_OK && created != nullptr)
            message = static_cast<v3_message**>(created);
    }
    if (message == nullptr)
        message = (new OwnMessage())->asMessage();
    v3_cpp_obj(message)->set_message_id(message, messageId);
    return message;
}

// A new program message, or nullptr; the caller releases it.
inline v3_message** createProgramMessage(v3_host_application** host, uint32_t program) noexcept
{
    v3_message** message = createMessage(host, kProgramMessageId);
    v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
    if (attributes == nullptr
        || v3_cpp_obj(attributes)->set_int(attributes, kProgramAttribute, static_cast<int64_t>(program)) != V3_OK)
    {
        v3_cpp_obj_unref(message);
        return nullptr;
    }
    return message;
}

// A new message giving a control (by host parameter id) its value in its own unit, or
// nullptr; the caller releases it.
inline v3_message** createControlMessage(v3_host_application** host, uint32_t id, double plain) noexcept
{
    v3_message** message = createMessage(host, kControlMessageId);
    v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
    if (attributes == nullptr
        || v3_cpp_obj(attributes)->set_int(attributes, kControlIdAttribute, static_cast<int64_t>(id)) != V3_OK
        || v3_cpp_obj(attributes)->set_float(attributes, kControlValueAttribute, plain) != V3_OK)
    {
        v3_cpp_obj_unref(message);
        return nullptr;
    }
    return message;
}

// True for a program message naming a factory program; program is then its number.
inline bool readProgramMessage(v3_message** message, uint32_t& program) noexcept
{
    const char* id = v3_cpp_obj(message)->get_message_id(message);
    if (id == nullptr || std::strcmp(id, kProgramMessageId) != 0)
        return false;
    v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
    int64_t value = -1;
    if (attributes == nullptr || v3_cpp_obj(attributes)->get_int(attributes, kProgramAttribute, &value) != V3_OK
        || value < 0 || value >= static_cast<int64_t>(kProgramCount))
        return false;
    program = static_cast<uint32_t>(value);
    return true;
}

// True for a control message naming a control (a host parameter id of the ten) and a finite
// value; id and plain are then its parameter id and value.
inline bool readControlMessage(v3_message** message, uint32_t& id, double& plain) noexcept
{
    const char* messageId = v3_cpp_obj(message)->get_message_id(message);
    if (messageId == nullptr || std::strcmp(messageId, kControlMessageId) != 0)
        return false;
    v3_attribute_list** attributes = v3_cpp_obj(message)->get_attributes(message);
    int64_t named = -1;
    double value = 0.0;
    if (attributes == nullptr || v3_cpp_obj(attributes)->get_int(attributes, kControlIdAttribute, &named) != V3_OK
        || v3_cpp_obj(attributes)->get_float(attributes, kControlValueAttribute, &value) != V3_OK
        || named < 0 || named >= static_cast<int64_t>(kHostParameterCount)
        || !isControlId(static_cast<uint32_t>(named)) || !std::isfinite(value))
        return false;
    id = static_cast<uint32_t>(named);
    plain = value;
    return true;
}

} // namespace quorvel::vst3
