#pragma once
// Shared helpers every window leans on: the system opener, message boxes, the
// clipboard, string helpers, Base64, grid look-ups and check-mark persistence.
#include "platform/Strings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TGrid;

// Opener, message boxes, clipboard.
void ShowWebpage(const QString &url);
void ShellOpen(const QString &path);
void ShowWarningMessage(const QString &message);
bool ConfirmMessage(const QString &question);
void CopyToClip(const QString &text);

// String helpers. Positions count UTF-16 code units from 1; 0 is none.
QString myReplace(const QString &s, const QString &oldText, const QString &newText);
int LastPos(const QString &sub, const QString &s);
QString deletesub(const QString &sub, const QString &s);
QString ForceExtension(const QString &path, const QString &ext);
bool CheckFileExtention(const QString &fileName, const QString &ext);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QString EncodeBase64(const QByteArray &bytes);

// Grid look-ups over the shown rows; row 0 holds the column titles.
int GetColIndex(const TGrid &grid, const QString &title);
bool CheckNoDuplicate(const TGrid &grid, const QString &value, const QString &title);
bool CheckNoDuplicateIndex(const TGrid &grid, const QString &value, int col);

// Ticks of a check group or check-group picker as "1,"/"0," per item, stored
// under the control's name in section "SETTINGS" of the settings file.
void SaveCheckmarksToINI(QObject *control, const QString &iniPath);
void SetCheckmarksFromString(QObject *control, const QString &text);
