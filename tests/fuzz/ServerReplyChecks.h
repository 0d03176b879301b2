#pragma once

#include "Require.h"

#include <jansson.h>

#include <cmath>
#include <cstddef>
#include <string>

// What the readers of a server's replies promise, whatever the server sends.

// Characters of a UTF-8 text (bytes that do not continue a character).
inline size_t characters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

inline void requireText(const std::string& text, size_t maxChars)
{
    require(characters(text) <= maxChars);
}

inline void requireFinite(double value)
{
    require(std::isfinite(value));
}

// Calls take(object) for the reply's objects: each object of its member
// "member" when that is an array, else the reply itself when it is an object.
template <class Take> void forEachReplyObject(const uint8_t* data, size_t size, const char* member, Take take)
{
    json_t* json = json_loadb(reinterpret_cast<const char*>(data), size, 0, nullptr);
    if (json == nullptr)
        return;
    json_t* array = json_object_get(json, member);
    if (json_is_array(array)) {
        size_t i;
        json_t* element;
        json_array_foreach(array, i, element)
        {
            if (json_is_object(element))
                take(element);
        }
    } else if (json_is_object(json)) {
        take(json);
    }
    json_decref(json);
}
