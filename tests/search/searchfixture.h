#pragma once

#include <QStringList>

namespace vorn::test {

// A classifier with codes of the form "NNN NNNNNNN" and four levels, registered as REVO_VI by the tests:
//   010 0000000 > 010 1100000 > 010 1110000 > 010 1111000, 010 1112000
//                               010 1120000
//               > 010 1200000
//   020 0000000 > 020 1100000, 020 1200000
//   030 0000000 > 030 1100000
// "трактор" stands in names written in upper and in lower case, and in notes; wildcards and a quote
// stand in names and notes as plain characters.
inline QStringList searchClassifierRows()
{
    return {
        QStringLiteral("010 0000000|ТРАКТОРЫ И СЕЛЬХОЗМАШИНЫ||1|"),
        QStringLiteral("010 1100000|ТРАКТОРЫ КОЛЕСНЫЕ|010 0000000|2|Включая тракторы для садов"),
        QStringLiteral("010 1110000|Тракторы колесные малые|010 1100000|3|"),
        QStringLiteral("010 1111000|Трактор садовый|010 1110000|4|"),
        QStringLiteral("010 1112000|Мотоблок|010 1110000|4|Заменяет трактор в огороде"),
        QStringLiteral("010 1120000|Тракторы колесные большие|010 1100000|3|"),
        QStringLiteral("010 1200000|МАШИНЫ ДЛЯ ПОЧВЫ|010 0000000|2|"),
        QStringLiteral("020 0000000|ЛЕСНАЯ ПРОДУКЦИЯ, ТРАКТОРЫ ТРЕЛЕВОЧНЫЕ||1|"),
        QStringLiteral("020 1100000|ЛЕС КРУГЛЫЙ|020 0000000|2|Вывозка трактором"),
        QStringLiteral("020 1200000|ТРАКТОРЫ ТРЕЛЕВОЧНЫЕ|020 0000000|2|"),
        QStringLiteral("030 0000000|УСЛУГИ 100%-НОЙ ГОТОВНОСТИ||1|"),
        QStringLiteral("030 1100000|Услуги_прочие|030 0000000|2|Работы 'под ключ'"),
    };
}

} // namespace vorn::test
