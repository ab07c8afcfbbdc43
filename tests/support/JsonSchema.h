// Checks JSON against irlearner's JSON Schema (docs/irlearner.schema.json)
// in the tests: the subset of the 2020-12 keywords the schema uses, and a
// schema keyword outside it is an error rather than passed over, so that a
// check cannot pass on a rule it never read.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CJsonSchema {
public:
    explicit CJsonSchema(nlohmann::json schema) : m_root(std::move(schema)) {}
    // The shipped schema, read once.
    static const CJsonSchema& Shipped();
    // Empty when the value keeps to the schema, else where and why not.
    std::vector<std::string> Check(const nlohmann::json& value) const;

private:
    void Check(const nlohmann::json& schema, const nlohmann::json& value, const std::string& at,
               std::vector<std::string>& errors) const;
    const nlohmann::json& Resolve(const std::string& ref) const;
    nlohmann::json m_root;
};

// What the command wrote, as JSON documents: one document, or one a line
// (decode's and monitor's JSON lines). False, with the reason, when the text
// is neither.
bool ParseJsonOutput(const std::string& text, std::vector<nlohmann::json>& documents, std::string& error);
// Every document of the text checked against the shipped schema: empty when
// each keeps to it.
std::string SchemaErrors(const std::string& text);
