#pragma once

#include <QStringView>

namespace quillane {

// Whether a comes before b in the order people expect of file names: runs of ASCII digits compare
// by their value ("E2" before "E10"), everything else character by character in any letter case
// (by Unicode case folding, so also outside ASCII). Names equal in that order (letter case, leading
// zeros) are then ordered by their UTF-16 code units, so that a sort gives one result whatever
// order the names came in.
bool natural_less(QStringView a, QStringView b);

} // namespace quillane
