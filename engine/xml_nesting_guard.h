// xml_nesting_guard.h — measures how deep TinyXML would recurse for a body, without parsing it.
#pragma once

// True when no element of the body lies deeper than maxDepth levels, as TinyXML would nest them.
// False also for a body that TinyXML would read beyond its terminating zero.
bool xmlNestingWithin(const char* body, int maxDepth);
