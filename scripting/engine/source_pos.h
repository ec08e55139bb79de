#pragma once
// A place in the script text, 1-based; line 0 means "unknown".
namespace varen::script {

struct SourcePos {
    int line = 0;
    int column = 0;
};

}  // namespace varen::script
