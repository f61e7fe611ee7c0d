#pragma once

#include <QString>

namespace quillane {

// The output file the Output page proposes for a newly taken video: beside it, its name without
// the last extension followed by "_new.mp4" ("a.b.mkv" gives "a.b_new.mp4").
QString proposed_output_path(const QString& input_path);

// The same name in another folder (the batch's "one folder for all" choice).
QString proposed_output_path_in(const QString& input_path, const QString& folder);

} // namespace quillane
