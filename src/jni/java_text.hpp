// The two directions between the bytes the library reads (configuration
// files, command output and log messages may hold any bytes) and the
// modified UTF-8 of Java strings. The mapping is lossless both ways: valid
// UTF-8 is kept as its characters, and every byte that is not part of a
// valid sequence becomes the lone surrogate U+DC00 + byte, which comes back
// as that byte. So a name reported to Java names the same thing when Java
// hands it back. No JVM is needed: these work on bytes and UTF-16 units.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::jni {

// to_modified_utf8: the form NewStringUTF requires. NUL becomes C0 80,
// characters above U+FFFF surrogate pairs, stray bytes U+DC80 to U+DCFF.
std::string to_modified_utf8(std::string_view text);

// from_java_units: the bytes of the UTF-16 units of a Java string.
// Surrogate pairs become four-byte sequences, U+DC80 to U+DCFF their byte,
// U+0000 NUL (or C0 80 with keep_nul_form, for C strings); any other unit
// its UTF-8 form (a lone surrogate its three-byte form).
std::string from_java_units(const jchar *units, std::size_t n, bool keep_nul_form = false);

// True when every byte is ASCII and none is NUL: then the text is its own
// modified UTF-8 and its own byte form.
bool plain_ascii(std::string_view text);

}  // namespace orv::jni
