#pragma once

#include <QString>

namespace morvex {

// The font the text asks for. Weight runs 100..900 as in OLE/CSS (400 normal, 700 bold, 900 black).
struct FontRequest {
    QString family;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
};

}  // namespace morvex
