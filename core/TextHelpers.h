#pragma once
// Text routines shared by every window: date formatting, the value-list
// NULL rewrite, Base64 and the byte-wise XOR of the program's own files,
// full-width/half-width conversion and number text.

#include "core/Pinyin.h"  // PinyinInitials, with the other text helpers
#include "platform/text/NumberText.h"  // NumberToText, with the other text helpers
#include <QByteArray>
#include <QDateTime>
#include <QString>

// Formats a date-time with a pattern: "yyyy" (four-digit year), "yy"
// (two-digit year), "MM", "dd", "HH", "mm", "ss" (two digits each); also
// "y", "M", "d", "H", "m", "s" without a leading zero and "hh"/"h" for the
// 12-hour clock. Every other character is copied. An empty pattern means
// "yyyy/MM/dd HH:mm:ss". When useGiven is false the current local time of
// the program's clock (platform/Clock.h) is formatted instead of when. An
// invalid date-time gives an empty text.
QString FormatDateTime(const QDateTime& when, bool useGiven, const QString& pattern = QString());

// Base64 decoding (standard alphabet, "=" padding): every line break ("\n",
// "\r\n" or a lone "\r") is removed wherever it stands, the text is taken
// in groups of 4 characters (a shorter last group counts), and a character
// outside the alphabet ends its group early; a group that ended after k
// valid characters gives k - 1 bytes. It never runs window events.
QByteArray DecodeBase64(const QString& text);

// Standard Base64 with "=" padding and no line breaks.
QString EncodeBase64(const QByteArray& bytes);

// A copy of bytes with every byte XORed with the low byte of key.
QByteArray XorBytes(int key, const QByteArray& bytes);

// The ASCII signs, letters and digits and the space as their full-width
// forms (U+FF01..U+FF5E, U+3000), and the Latin-1 currency and sign
// characters as U+FFE0..U+FFE6; everything else unchanged.
QString ToFullWidth(const QString& text);
// The reverse of ToFullWidth.
QString ToHalfWidth(const QString& text);


// The LIKE pattern "%text%" that finds text as typed: "%", "_" and "\" in
// it are escaped with "\", so the condition must end in ESCAPE '\'
// (kLikeEscape).
QString LikeContainsPattern(const QString& text);
inline const QString kLikeEscape = QStringLiteral(" ESCAPE '\\'");
