#include "platform/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vorn {

QString decodeAnsiOrUtf8(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1251");
    return ansi.decode(view);
}

QByteArray encodeAnsi(const QString &text)
{
    QStringEncoder ansi("windows-1251");
    return ansi.encode(text);
}

bool fitsAnsi(const QString &text)
{
    QStringEncoder ansi("windows-1251");
    (void)QByteArray(ansi.encode(text));
    return !ansi.hasError();
}

} // namespace vorn
