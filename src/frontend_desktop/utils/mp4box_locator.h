#pragma once

#include <QString>

class QWidget;

namespace quillane {

// The open-file dialog for the MP4Box program, with the platform's filter; empty when cancelled.
QString choose_mp4box_file(QWidget* parent, const QString& caption);

// Whether the settings' MP4Box can be found. When it cannot, asks once what to do: "Locate
// MP4Box..." picks a file, which is taken (stored and saved) only when `-version` shows it is
// MP4Box; "Settings" opens the settings page; "Cancel" does nothing. True when an MP4Box was
// found or located.
bool mp4box_found_or_located(QWidget* parent);

} // namespace quillane
