#!/usr/bin/env python3
"""Reads welfrast-admin status output from stdin with a parser of its format
and prints what it found, one "key=value" line each, sorted:

  status_parse.py json          every leaf of the object as path=value
                                (lists indexed: log.by_function_and_message.0.entries)
  status_parse.py openmetrics   every sample as name{label="value",...}=value,
                                read by prometheus_client's OpenMetrics parser,
                                which refuses anything the format does not allow
                                (a missing "# EOF" included); and "family:NAME=TYPE/UNIT"

Exit 3 when the parser is not installed, 1 when it refuses the text.
"""
import json
import sys


def flatten(prefix, value, out):
    if isinstance(value, dict):
        for k, v in value.items():
            flatten(prefix + [k], v, out)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            flatten(prefix + [str(i)], v, out)
    else:
        out.append((".".join(prefix), json.dumps(value)))


def main():
    mode = sys.argv[1]
    text = sys.stdin.read()
    out = []
    if mode == "json":
        try:
            flatten([], json.loads(text), out)
        except ValueError as e:
            print("refused: %s" % e)
            return 1
    else:
        try:
            from prometheus_client.openmetrics.parser import text_string_to_metric_families
        except ImportError:
            print("prometheus_client is not installed")
            return 3
        try:
            for family in text_string_to_metric_families(text):
                out.append(("family:" + family.name, "%s/%s" % (family.type, family.unit)))
                for s in family.samples:
                    labels = ",".join('%s="%s"' % (k, v) for k, v in sorted(s.labels.items()))
                    out.append(("%s{%s}" % (s.name, labels), repr(float(s.value))))
        except Exception as e:  # the parser's refusals are ValueErrors and others
            print("refused: %s" % e)
            return 1
    for k, v in sorted(out):
        print("%s=%s" % (k, v))
    return 0


if __name__ == "__main__":
    sys.exit(main())
