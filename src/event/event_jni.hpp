// The event methods' JNI helpers now live in src/jni/; this name stays while
// the event sources still include it from here.
#pragma once

#include "jni/event_jni.hpp"
