// The JNI mechanisms now live in src/jni/; this name stays while the event
// sources still include it from here.
#pragma once

#include "jni/jni_util.hpp"
