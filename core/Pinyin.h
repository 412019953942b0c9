#pragma once
// Pinyin initials of Chinese text, for search codes typed in Latin letters.

#include <QString>

// Pinyin initials: leading and trailing spaces are trimmed; every GB2312
// Chinese character whose first pinyin reading begins with a consonant
// (y and w included) gives the lower-case first letter of that reading (zh,
// ch, sh give z, c, s); every other character is kept, full-width forms
// turned into half-width ones (a character read with a vowel first, such as
// 爱 ai, stays as it is). "中国 ABC1" gives "zg ABC1".
//
// The first reading is the one of the standard GB2312 pinyin table: GB2312
// orders its level-1 characters by reading, so a level-1 character's code
// position decides its letter (长 sits among the "chang" and gives c); a
// level-2 character takes the first letter of its most customary reading
// (Unihan's kMandarin, generated into core/PinyinTable.cpp).
QString PinyinInitials(const QString& text);

// The first letter ('a'..'z') of the first reading of a GB2312 Chinese
// character, or 0 for any other character.
char PinyinFirstLetter(char32_t ucs);
