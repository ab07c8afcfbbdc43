#!/bin/bash
# docs/irlearner.schema.json is a JSON Schema as the 2020-12 draft has it,
# by a validator of its own (python3-jsonschema): the tests check our JSON
# with a small reader of the schema's keywords, and this holds the schema
# to the standard that reader stands in for. Exit 77 (skipped) without it.
# Usage: JsonSchemaTest.sh SOURCE_DIR
set -euo pipefail
schema=$1/docs/irlearner.schema.json
python3 -c 'import jsonschema' 2>/dev/null || {
    echo "python3-jsonschema is not installed: the schema is not checked"
    exit 77
}
python3 - "$schema" <<'PY'
import json, sys
import jsonschema
with open(sys.argv[1]) as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
# One document each way, so that the schema is known to take and to refuse.
kept = {"status": 3, "message": "Timed out"}
refused = {"remote": "tv", "keys": [{"name": "c"}]}
assert not list(validator.iter_errors(kept)), "a failed learn is refused"
assert list(validator.iter_errors(refused)), "a key without a signal is taken"
PY
