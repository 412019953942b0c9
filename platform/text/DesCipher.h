#pragma once
// DES in block mode with a length-prefixed layout, the format of the
// connection settings file (Client.dat).
//
// Cipher: single DES in ECB mode, 8-byte blocks, no chaining, keyed by the
// first 8 bytes of the key (a shorter key is padded with zero bytes). The
// key is an 8-character text held by the caller as bytes; DES ignores the
// low bit of every key byte.
//
// Plain layout before enciphering: a 32-bit little-endian length L, then
// the L content bytes, then zero bytes up to the next multiple of 8. The
// enciphered data is therefore a multiple of 8 bytes long, and exactly
// the smallest such multiple that holds L + 4 bytes.

#include <QByteArray>

// Enciphers content into the layout above.
QByteArray DesEncipherBlock(const QByteArray& content, const QByteArray& key);

// Deciphers data written by DesEncipherBlock and returns the content. Gives an
// empty array (no content) when the data is empty or not a multiple of 8
// bytes, or when the deciphered length L is 0 or negative, greater than the
// enciphered length less 4, or so small that the enciphered length is
// L + 12 or more (more padding than one block can explain).
QByteArray DesDecipherBlock(const QByteArray& data, const QByteArray& key);
