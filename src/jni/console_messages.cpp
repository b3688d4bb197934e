// The console's switch for the library's messages: its standard output
// carries JSON documents and metrics that a script parses, so the console
// has the library's lines written to standard error instead, before it asks
// anything. The management server never calls it; its messages stay on
// standard output.
#include <jni.h>

#include "platform/message.hpp"

extern "C" JNIEXPORT void JNICALL Java_com_quoin_orv_console_LibraryMessages_toStandardError(JNIEnv *, jclass,
                                                                                             jboolean timed) {
    orv::set_message_stream(timed ? orv::MessageStream::standard_error_timed : orv::MessageStream::standard_error);
}
