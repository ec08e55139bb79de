#pragma once

namespace varen::demo {

// The dialect-1 script that creates every table of the host product that the two
// libraries read or write (the parameter tables excepted: the libraries create those).
const char* hostSchemaScript();

}  // namespace varen::demo
