/*
 * Walks a schema and a value side by side and collects a line of text for each rule the value
 * breaks. The public Check starts at the schema's root with an empty list. The private one
 * recurses through references, array items, object fields and combined forms, handing down the
 * place it has reached. ParseJsonOutput splits a command's output into documents, and SchemaErrors
 * runs each of them against the shipped schema. A value that breaks a rule is reported in the
 * result, while a schema that can't be followed throws.
 */
#include "tests/support/JsonSchema.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

using nlohmann::json;

namespace {

bool HasType(const json& value, const std::string& type)
{
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "string") return value.is_string();
    if (type == "boolean") return value.is_boolean();
    if (type == "null") return value.is_null();
    if (type == "number") return value.is_number();
    // A float without a fraction counts as an integer, as JSON Schema has it: 3.0 passes, 3.5 does
    // not.
    if (type == "integer")
        return value.is_number_integer() ||
               (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>());
    return false;
}

// Keywords that say nothing about the value.
const std::set<std::string> kAnnotations = {"$schema", "$id", "$defs", "title", "description"};

} // namespace

const CJsonSchema& CJsonSchema::Shipped()
{
    // Built on the first call and kept for the whole run. If the file is missing or is not JSON,
    // parse throws; the static then stays unbuilt and the next call tries again.
    static const CJsonSchema s_schema = [] {
        std::ifstream in(std::string(IRLEARNER_SOURCE_DIR) + "/docs/irlearner.schema.json");
        return CJsonSchema(json::parse(in));
    }();
    return s_schema;
}

// The result points into m_root, so it is good for as long as this schema object lives.
const json& CJsonSchema::Resolve(const std::string& ref) const
{
    // Local references only: "#/$defs/name".
    if (ref.rfind("#/", 0) != 0) throw std::runtime_error("reference outside the schema: " + ref);
    // Dropping the '#' leaves a JSON pointer: "#/$defs/key" becomes "/$defs/key". at throws when
    // the schema has nothing there.
    return m_root.at(json::json_pointer(ref.substr(1)));
}

std::vector<std::string> CJsonSchema::Check(const json& value) const
{
    std::vector<std::string> errors;
    Check(m_root, value, "", errors);
    return errors;
}

// Applies one schema to one value and appends to errors. It goes on after a failure, so one call
// can report several broken rules.
void CJsonSchema::Check(const json& schema, const json& value, const std::string& at,
                        std::vector<std::string>& errors) const
{
    // Paths for children are built on this text, so a nested place reads "the document.keys[2]". A
    // $ref or a combined form passes at on unchanged, because it looks at the same value.
    const std::string where = at.empty() ? "the document" : at;
    auto fail = [&](const std::string& why) { errors.push_back(where + ": " + why); };
    // A schema may be a plain boolean: true takes any value, false takes none.
    if (schema.is_boolean()) {
        if (!schema.get<bool>()) fail("nothing is allowed here");
        return;
    }
    for (const auto& [keyword, rule] : schema.items()) {
        // Without this skip these keywords would fall through to the throw at the end. The entries
        // of $defs take effect when a $ref leads to them.
        if (kAnnotations.count(keyword)) continue;
        if (keyword == "$ref") {
            Check(Resolve(rule.get<std::string>()), value, at, errors);
        } else if (keyword == "type") {
            // The rule is one type name or a list of them. A single name is wrapped in an array so
            // that one loop serves both, and one match is enough.
            bool any = false;
            for (const json& type : rule.is_array() ? rule : json::array({rule})) any = any || HasType(value, type);
            if (!any) fail("is not of type " + rule.dump());
        } else if (keyword == "const") {
            if (value != rule) fail("is not " + rule.dump());
        } else if (keyword == "enum") {
            if (std::find(rule.begin(), rule.end(), value) == rule.end()) fail("is none of " + rule.dump());
        } else if (keyword == "minimum" || keyword == "maximum" || keyword == "exclusiveMaximum") {
            // A bound says nothing about a value of another kind, so a string passes "minimum"
            // here; refusing it is the work of "type". The length, item and field rules below
            // follow the same pattern.
            if (!value.is_number()) continue;
            const double v = value.get<double>(), limit = rule.get<double>();
            if ((keyword == "minimum" && v < limit) || (keyword == "maximum" && v > limit) ||
                (keyword == "exclusiveMaximum" && v >= limit))
                fail(value.dump() + " breaks " + keyword + " " + rule.dump());
        } else if (keyword == "minLength") {
            if (value.is_string() && value.get<std::string>().size() < rule.get<size_t>()) fail("is too short");
        } else if (keyword == "minItems" || keyword == "maxItems") {
            if (!value.is_array()) continue;
            if ((keyword == "minItems" && value.size() < rule.get<size_t>()) ||
                (keyword == "maxItems" && value.size() > rule.get<size_t>()))
                fail("holds " + std::to_string(value.size()) + " items, " + keyword + " " + rule.dump());
        } else if (keyword == "items") {
            if (!value.is_array()) continue;
            for (size_t i = 0; i < value.size(); ++i)
                Check(rule, value[i], where + "[" + std::to_string(i) + "]", errors);
        } else if (keyword == "required") {
            if (!value.is_object()) continue;
            for (const json& name : rule)
                if (!value.contains(name.get<std::string>())) fail("has no \"" + name.get<std::string>() + "\"");
        } else if (keyword == "properties") {
            if (!value.is_object()) continue;
            // An absent field is passed over here; "required" is what reports it.
            for (const auto& [name, sub] : rule.items())
                if (value.contains(name)) Check(sub, value.at(name), where + "." + name, errors);
        } else if (keyword == "additionalProperties") {
            if (!value.is_object()) continue;
            // Only the "properties" beside this keyword count as known. Fields named inside an
            // allOf part or behind a $ref are still additional here.
            const json* known = schema.contains("properties") ? &schema.at("properties") : nullptr;
            for (const auto& [name, item] : value.items())
                if (!known || !known->contains(name)) {
                    // A plain false gets a message that names the field. Any other rule is a
                    // schema for the extra fields, and true accepts them through the boolean case
                    // above.
                    if (rule.is_boolean() && !rule.get<bool>())
                        fail("has \"" + name + "\", which is not one of its fields");
                    else
                        Check(rule, item, where + "." + name, errors);
                }
        } else if (keyword == "allOf" || keyword == "anyOf" || keyword == "oneOf") {
            size_t passed = 0;
            std::vector<std::string> all;
            for (const json& sub : rule) {
                // Each form gets its own list, so a form that fails does not yet count against the
                // value; what is reported is decided after the loop.
                std::vector<std::string> one;
                Check(sub, value, at, one);
                if (one.empty()) ++passed;
                all.insert(all.end(), one.begin(), one.end());
            }
            // allOf passes on each complaint, anyOf does so only when no form fits, and oneOf
            // tells just how many fitted: 0 and 2 are both wrong.
            if (keyword == "allOf") errors.insert(errors.end(), all.begin(), all.end());
            if (keyword == "anyOf" && passed == 0) {
                fail("keeps to none of its forms:");
                errors.insert(errors.end(), all.begin(), all.end());
            }
            if (keyword == "oneOf" && passed != 1)
                fail("keeps to " + std::to_string(passed) + " of its forms, not one");
        } else {
            throw std::runtime_error("the schema uses " + keyword + ", which this check does not read");
        }
    }
}

// Empty text gives true with no documents, so a test that expects output has to check for it
// separately. After a failure, documents still holds the lines read before the bad one.
bool ParseJsonOutput(const std::string& text, std::vector<json>& documents, std::string& error)
{
    documents.clear();
    // The whole text is tried first, so one document printed over several lines is not taken
    // apart. With false as the third argument parse gives a discarded value instead of throwing.
    if (json whole = json::parse(text, nullptr, false); !whole.is_discarded()) {
        documents.push_back(std::move(whole));
        return true;
    }
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Blank lines are skipped but still counted, so the number in the error is the line's
        // place in the text.
        if (line.empty()) continue;
        json document = json::parse(line, nullptr, false);
        if (document.is_discarded()) {
            error = "line " + std::to_string(number) + " is not JSON: " + line.substr(0, 80);
            return false;
        }
        documents.push_back(std::move(document));
    }
    return true;
}

std::string SchemaErrors(const std::string& text)
{
    std::vector<json> documents;
    std::string error;
    // Text that can't be parsed gives the parse error as the result, so it never looks like a text
    // that keeps to the schema.
    if (!ParseJsonOutput(text, documents, error)) return error;
    std::string errors;
    for (size_t i = 0; i < documents.size(); ++i)
        for (const std::string& why : CJsonSchema::Shipped().Check(documents[i]))
            errors += "document " + std::to_string(i + 1) + ": " + why + "\n";
    return errors;
}
