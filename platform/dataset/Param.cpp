/*
 * Converts parameter values between field types and keeps the owned list of parameters in step
 * with a statement's text. ParseSQL rebuilds the list from the names the engine finds, callers
 * fill in values, and ToVariantMap hands them over for binding. Lookups go through FindParam, a
 * linear, case-blind search.
 */
#include "platform/dataset/Param.h"

#include "platform/engine/Engine.h"

void TParam::SetDataType(TFieldType t)
{
    // A value already held is converted at once; ftUnknown only drops the type and leaves the
    // value as it is.
    m_dataType = t;
    if (t != ftUnknown)
        m_value = ConvertToFieldType(m_value, t);
}

void TParam::SetValue(const QVariant &value)
{
    m_value = m_dataType == ftUnknown ? value : ConvertToFieldType(value, m_dataType);
}

int TParam::AsInteger() const
{
    // Null reads as 0 here, so callers that must tell the two apart need IsNull.
    return m_value.isNull() ? 0 : ConvertToFieldType(m_value, ftInteger).toInt();
}

qint64 TParam::AsLargeInt() const
{
    return m_value.isNull() ? 0 : ConvertToFieldType(m_value, ftLargeint).toLongLong();
}

double TParam::AsFloat() const
{
    return m_value.isNull() ? 0.0 : ConvertToFieldType(m_value, ftFloat).toDouble();
}

bool TParam::AsBoolean() const
{
    return m_value.isNull() ? false : ConvertToFieldType(m_value, ftBoolean).toBool();
}

QDateTime TParam::AsDateTime() const
{
    return m_value.isNull() ? QDateTime() : ConvertToFieldType(m_value, ftDateTime).toDateTime();
}

TParam *TParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_params[size_t(index)].get();
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return p;
}

TParam *TParams::CreateParam(const QString &name, TParamType paramType)
{
    // An existing parameter is returned unchanged, and paramType is then ignored.
    if (TParam *p = FindParam(name))
        return p;
    m_params.push_back(std::make_unique<TParam>(name, paramType));
    return m_params.back().get();
}

QStringList TParams::Names() const
{
    QStringList names;
    for (const auto &p : m_params)
        names.append(p->Name());
    return names;
}

void TParams::ParseSQL(const QString &sql)
{
    std::vector<std::unique_ptr<TParam>> parsed;
    for (const QString &name : TEngineConnection::ParamNames(sql)) {
        auto it = std::find_if(m_params.begin(), m_params.end(), [&](const std::unique_ptr<TParam> &p) {
            // Parameters already moved out leave null pointers behind, hence the test of p.
            return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != m_params.end())
            parsed.push_back(std::move(*it));
        else
            parsed.push_back(std::make_unique<TParam>(name));
    }
    // Parameters not moved are destroyed here, so pointers to them dangle; kept ones stay at their
    // address. With A and B held, ":b + :C" leaves B, its spelling and value intact, then a new C.
    m_params = std::move(parsed);
}

QVariantMap TParams::ToVariantMap() const
{
    QVariantMap map;
    for (const auto &p : m_params)
        map.insert(p->Name(), p->Value());
    return map;
}

void TParams::AssignValues(const TParams &other)
{
    for (const auto &p : m_params)
        if (const TParam *o = other.FindParam(p->Name()))
            p->Assign(*o);
}
