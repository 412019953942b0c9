#pragma once
// How the fixed assets say that the row a write works on is gone: another
// desk deleted the asset (or the global field) after the window read it.
// One set of words for every write of the assets: the write refuses in
// them (never fails, never reports success), nothing stored.

#include <QString>

// What the write says when it cannot be done, then, on a line of its own,
// "记录已不存在": "资产清理出错了!\r\n记录已不存在". A heading that ends its
// line already ("固定资产保存失败！错误信息:\r\n") is not given another.
inline QString AssetRowGoneMessage(const QString& failed)
{
    const QString lineEnd = QStringLiteral("\r\n");
    return (failed.endsWith(lineEnd) ? failed : failed + lineEnd) + QStringLiteral("记录已不存在");
}
