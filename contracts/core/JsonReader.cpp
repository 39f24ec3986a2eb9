#include <vexa/core/JsonReader.h>

#include "internal/TreeReader.h"
#include <vexa/core/ModuleObject.h>

#include <QJsonArray>
#include <QJsonObject>

#include <simdjson.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexa {

namespace {

namespace dom = simdjson::dom;

// Parser memory a thread keeps between texts, for texts up to this size: reallocating it for every text
// costs more than the parse. It is about fourteen bytes per byte of capacity, of which a thread touches (and
// so keeps) a few MB at most; after a larger text it is given back instead of staying with the thread.
constexpr size_t KeptCapacity = 1024 * 1024;

dom::parser& threadParser() {
    thread_local std::unique_ptr<dom::parser> parser;
    if (!parser)
        parser = std::make_unique<dom::parser>();
    return *parser;
}

void releaseLargeParser() {
    dom::parser& parser = threadParser();
    if (parser.capacity() > KeptCapacity)
        parser = dom::parser();
}

struct ReleaseLargeParser {
    ~ReleaseLargeParser() { releaseLargeParser(); }
};

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), int(text.size()));
}

using Member = std::pair<std::string_view, dom::element>;

// An object's members in the order of a QJsonObject (by code point, which is the order of the UTF-8 bytes), a
// repeated key keeping only its last value.
std::vector<Member> members(dom::object object) {
    std::vector<Member> out;
    out.reserve(object.size());
    bool sorted = true;
    for (dom::key_value_pair field : object) {
        out.emplace_back(field.key, field.value);
        if (sorted && out.size() > 1 && !(out[out.size() - 2].first < out.back().first))
            sorted = false;
    }
    if (sorted)
        return out;
    std::stable_sort(out.begin(), out.end(),
                     [](const Member& a, const Member& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i + 1 < out.size() && out[i + 1].first == out[i].first)
            continue; // a later one of the same key follows
        out[kept++] = out[i];
    }
    out.resize(kept);
    return out;
}

// Integers of twenty digits and more do not fit 64 bits; like any JSON reader we read them as doubles. The
// parser refuses them, so on a number error they are written as decimals ("...0.0") and the text is parsed
// again. Returns false when there was none.
bool widenLongIntegers(const QByteArray& text, QByteArray* out) {
    bool changed = false;
    bool inString = false;
    const int n = text.size();
    out->reserve(n + 16);
    for (int i = 0; i < n;) {
        const char c = text.at(i);
        if (inString) {
            out->append(c);
            if (c == '\\' && i + 1 < n) {
                out->append(text.at(i + 1));
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out->append(c);
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            int end = i + (c == '-' ? 1 : 0);
            while (end < n && text.at(end) >= '0' && text.at(end) <= '9')
                ++end;
            const int digits = end - i - (c == '-' ? 1 : 0);
            out->append(text.constData() + i, end - i);
            const bool integral =
                end >= n || (text.at(end) != '.' && text.at(end) != 'e' && text.at(end) != 'E');
            if (integral && digits >= 20) {
                out->append(".0");
                changed = true;
            }
            i = end;
            continue;
        }
        out->append(c);
        ++i;
    }
    return changed;
}

// Parses \a text with this thread's parser; the document lives until the parser's next use.
// \a widened receives the text when long integers had to be rewritten.
bool parse(const QByteArray& text, QByteArray* widened, dom::element* root, QString* error) {
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (text.size() > TreeReader::maxInput())
        return refuse(QStringLiteral("input larger than %1 bytes").arg(TreeReader::maxInput()));
    dom::parser& parser = threadParser();
    if (parser.max_depth() != size_t(JsonReader::maxDepth()) || parser.capacity() < size_t(text.size())) {
        const simdjson::error_code code = parser.allocate(
            std::max({size_t(text.size()), parser.capacity(), size_t(64)}), size_t(JsonReader::maxDepth()));
        if (code != simdjson::SUCCESS)
            return refuse(QString::fromLatin1(simdjson::error_message(code)));
    }
    simdjson::error_code code = parser.parse(text.constData(), size_t(text.size())).get(*root);
    if (code == simdjson::NUMBER_ERROR && widenLongIntegers(text, widened)) {
        code = parser.parse(widened->constData(), size_t(widened->size())).get(*root);
    }
    if (code != simdjson::SUCCESS)
        return refuse(QString::fromLatin1(simdjson::error_message(code)));
    if (!root->is_object() && !root->is_array())
        return refuse(QStringLiteral("the document is neither an object nor an array"));
    return true;
}

} // namespace

// Builds a scratch tree from a parsed document. Recursion is bounded by the parser's depth limit.
class JsonTreeBuilder {
public:
    void build(ModuleObject* node, dom::element value) {
        switch (value.type()) {
        case dom::element_type::OBJECT: {
            dom::object object;
            if (value.get(object) != simdjson::SUCCESS)
                return;
            // Most objects come with their keys in order already (this program writes them so): straight
            // in, without gathering and sorting the members first.
            bool ordered = true;
            std::string_view previous;
            bool first = true;
            for (dom::key_value_pair field : object) {
                if (!first && !(previous < field.key)) {
                    ordered = false;
                    break;
                }
                previous = field.key;
                first = false;
            }
            if (ordered) {
                for (dom::key_value_pair field : object)
                    add(node, field.key, field.value);
            } else {
                for (const Member& field : members(object))
                    add(node, field.first, field.second);
            }
            return;
        }
        case dom::element_type::ARRAY: {
            node->m_list = true;
            dom::array array;
            if (value.get(array) != simdjson::SUCCESS)
                return;
            node->m_children.reserve(array.size());
            for (dom::element item : array) {
                ModuleObject* child = ModuleObject::make(QString(), false, childCount(item));
                node->attach(child, -1);
                build(child, item);
            }
            return;
        }
        default:
            node->m_value = scalar(value);
        }
    }

private:
    void add(ModuleObject* node, std::string_view key, dom::element value) {
        const QString name = nameOf(key);
        if (!TreeReader::isChildName(name))
            return; // "" and "#3" cannot name a child: such members are dropped
        ModuleObject* child = ModuleObject::make(name, false, childCount(value));
        node->attach(child, -1);
        build(child, value);
    }

    // A node made with room for its children keeps them beside it.
    static qsizetype childCount(dom::element value) {
        dom::object object;
        if (value.get(object) == simdjson::SUCCESS)
            return qsizetype(object.size());
        dom::array array;
        if (value.get(array) == simdjson::SUCCESS)
            return qsizetype(array.size());
        return 0;
    }

    // Keys repeat from object to object ("x", "name", ...): their names share one string.
    QString nameOf(std::string_view key) {
        if (key.size() > 32)
            return fromUtf8(key);
        auto found = m_names.find(key);
        if (found != m_names.end())
            return found->second;
        QString name = fromUtf8(key);
        if (m_names.size() < 4096)
            m_names.emplace(key, name);
        return name;
    }

    std::unordered_map<std::string_view, QString> m_names; // views into the parser's strings

public:
    static QVariant scalar(dom::element value) {
        switch (value.type()) {
        case dom::element_type::INT64:
            return TreeReader::jsonNumber(double(value.get_int64().value_unsafe()));
        case dom::element_type::UINT64:
            return TreeReader::jsonNumber(double(value.get_uint64().value_unsafe()));
        case dom::element_type::DOUBLE:
            return TreeReader::jsonNumber(value.get_double().value_unsafe());
        case dom::element_type::STRING:
            return fromUtf8(value.get_string().value_unsafe());
        case dom::element_type::BOOL:
            return value.get_bool().value_unsafe();
        default:
            return QVariant();
        }
    }
};

namespace {

QJsonValue toQt(dom::element value) {
    switch (value.type()) {
    case dom::element_type::OBJECT: {
        dom::object object;
        if (value.get(object) != simdjson::SUCCESS)
            return QJsonValue();
        QJsonObject out;
        for (const Member& field : members(object))
            out.insert(fromUtf8(field.first), toQt(field.second)); // in key order: each insert appends
        return out;
    }
    case dom::element_type::ARRAY: {
        dom::array array;
        if (value.get(array) != simdjson::SUCCESS)
            return QJsonValue();
        QJsonArray out;
        for (dom::element item : array)
            out.append(toQt(item));
        return out;
    }
    case dom::element_type::INT64:
        return qint64(value.get_int64().value_unsafe()); // exact, as Qt's own reader keeps it
    case dom::element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return value.get_double().value_unsafe();
    case dom::element_type::STRING:
        return fromUtf8(value.get_string().value_unsafe());
    case dom::element_type::BOOL:
        return value.get_bool().value_unsafe();
    case dom::element_type::NULL_VALUE:
        return QJsonValue();
    }
    return QJsonValue();
}

} // namespace

ModuleObject* JsonReader::toTree(const QByteArray& text, QString* error) {
    ReleaseLargeParser release;
    dom::element root;
    QByteArray widened;
    if (!parse(text, &widened, &root, error))
        return nullptr;
    auto tree = std::make_unique<ModuleObject>();
    JsonTreeBuilder().build(tree.get(), root);
    return tree.release();
}

QJsonValue JsonReader::toValue(const QByteArray& text, QString* error) {
    ReleaseLargeParser release;
    dom::element root;
    QByteArray widened;
    if (!parse(text, &widened, &root, error))
        return QJsonValue(QJsonValue::Undefined);
    return toQt(root);
}

} // namespace vexa
