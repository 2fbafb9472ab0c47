// Pieces that the settings and picture dialogs share: the same controls with the same help,
// and the same arrangement of controls beside a column of buttons.
#pragma once

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QWidget;

// "keep aspect", named `name`, with its help.
QCheckBox* MakeKeepAspectBox(QWidget& owner, const char* name);
// "antialias", named `name`, with its help.
QCheckBox* MakeAntialiasBox(QWidget& owner, const char* name);

// Two rows, "label, edit, Pixel", for the width and the height.
QGridLayout* MakeSizeRows(QWidget& owner, QLabel& xLabel, QLineEdit& x, QLabel& yLabel, QLineEdit& y);

// OK above Cancel, named `okName` and `cancelName`; OK is the default, and they accept and
// reject the dialog.
QDialogButtonBox* MakeOkCancelColumn(QDialog& dialog, const char* okName, const char* cancelName);

// The controls on the left, the buttons at the top right; the dialog takes the size its
// contents need.
void LayOutBesideButtons(QDialog& dialog, QLayout* controls, QWidget* buttons);
