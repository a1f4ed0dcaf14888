#!/usr/bin/env python3
"""The Grafana dashboard is JSON Grafana can import, and every metric its queries name is one the
service exports (a renamed metric would leave a panel silently empty)."""
import json
import re
import sys

dashboard_path, exposition_source = sys.argv[1], sys.argv[2]
with open(dashboard_path, encoding="utf-8") as f:
    dashboard = json.load(f)
with open(exposition_source, encoding="utf-8") as f:
    exported = set(re.findall(r'"(qtx_gpsdo_[a-z_]+)"', f.read()))

failures = []
for key in ("title", "uid", "panels", "schemaVersion"):
    if key not in dashboard:
        failures.append(f"no {key}")
ids = [p.get("id") for p in dashboard.get("panels", [])]
if len(ids) != len(set(ids)):
    failures.append("panel ids repeat")
queried = set()
for panel in dashboard.get("panels", []):
    for target in panel.get("targets", []):
        queried |= set(re.findall(r"qtx_gpsdo_[a-z_]+", target.get("expr", "")))
for annotation in dashboard.get("annotations", {}).get("list", []):
    queried |= set(re.findall(r"qtx_gpsdo_[a-z_]+", annotation.get("expr", "")))
for template in dashboard.get("templating", {}).get("list", []):
    query = template.get("query")
    if isinstance(query, dict):
        queried |= set(re.findall(r"qtx_gpsdo_[a-z_]+", query.get("query", "")))
# A histogram is queried through its series: name_bucket, name_sum, name_count.
queried = {re.sub(r"_(bucket|sum|count)$", "", name) if re.sub(r"_(bucket|sum|count)$", "", name) in exported
           else name for name in queried}
for name in sorted(queried - exported):
    failures.append(f"the dashboard queries {name}, which the service does not export")
for name in sorted(exported - queried):
    failures.append(f"no panel shows {name}")
if not exported:
    failures.append(f"no metric names found in {exposition_source}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
