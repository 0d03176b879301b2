// Fuzz target of the settings file's reader and rewrite: any bytes as a file,
// read both ways; then some of its keys changed, one removed and new ones
// added. The rewrite either refuses with a reason or gives a text that reads
// as exactly the keys and values asked, and every value written reads back.
#include "Require.h"
#include "core/IniRewrite.h"
#include "core/IniText.h"
#include "core/IniValue.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last byte chooses what changes; the rest is the file.
    const quint8 choice = size > 0 ? data[size - 1] : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size > 0 ? size - 1 : 0));
    const IniText text(bytes);

    QVariantMap values = text.values();
    const QStringList keys = values.keys();
    // Both readings of a hand-written key find the same line.
    for (const QString& key : keys)
        require(text.asWritten(key).has_value() == text.asTyped(key).has_value());
    // A value made of the file's own bytes, which must read back as it is.
    const QString sample = QString::fromUtf8(bytes.left(64));
    require(IniValue::read(IniValue::written(sample)) == QVariant(sample));

    if (!keys.isEmpty()) {
        values[keys[choice % keys.size()]] = sample;
        if (choice & 0x10)
            values.remove(keys[(choice / 3) % keys.size()]);
    }
    values[QStringLiteral("Antenna/beamwidth")] = double(choice) / 4;
    if (choice & 0x20)
        values[QStringLiteral("Température/min")] = QStringList{sample, QStringLiteral("b")};
    if (choice & 0x40)
        values[QStringLiteral("Interface/TEXT_1")] = QString();

    QString why;
    const std::optional<QByteArray> rewritten = IniRewrite::rewritten(text, values, &why);
    if (!rewritten) {
        require(!why.isEmpty());
        return 0;
    }
    const QVariantMap read = IniText(*rewritten).values();
    require(read.keys() == values.keys());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        require(IniValue::sameWhenWritten(read.value(it.key()), it.value()));
    return 0;
}
