// What a screen reader is told of the widgets that break their text at the translation's marks (C_WrappingButton,
// C_WrappingLabel and the notice): the text as shown, without the marks and on one line, so that a caption and the
// slider named after it read alike and a script that looks for "取得開始" finds the button. Qt's own interfaces of a
// button and a label would hand on the text with its marks; these take their place for those widgets only. The
// notice is a notification, said when it appears, and the countdown slider's value is the number its caption shows.
// Beyond the shown text: the two threshold views are radio buttons, the spoken notice is a notification, and the
// window's plain frames are panels, not windows.
#pragma once

#include <QString>

namespace ns_ShownTextAccessibility {

// Makes Qt ask these interfaces first for the wrapping widgets; the first such widget calls it, later calls do
// nothing.
void install();

// A widget's text as a screen reader gets it: on one line without break marks (ns_TextBreaks::asOneLine), and
// without the "&" that marks a mnemonic ("&&" is one "&").
QString readableText(const QString &text);

} // namespace ns_ShownTextAccessibility
