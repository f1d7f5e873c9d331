#!/usr/bin/env bash
# The statements of the side panels' benchmarks in the sqlite3 shell, as a
# reference for arl_bench_ui_develop volets, on the catalogues it kept:
#   ARL_BANC_VOLETS=/tmp/volets taskset -c 0,1 build/bench/arl_bench_ui_develop volets
#   taskset -c 0,1 bench/volets_sqlite3.sh /tmp/volets
# Writes run inside a transaction that is rolled back.
set -euo pipefail
dossier="${1:?dossier des catalogues du banc (ARL_BANC_VOLETS)}"
command -v sqlite3 >/dev/null || { echo "sqlite3 manque : apt-get install sqlite3" >&2; exit 2; }
borne="$(date -u -d '30 days ago' +%Y-%m-%dT%H:%M:%S)"

echo "== passe de décompte (100 000 photos, 20 000 retouchées)"
sqlite3 "$dossier/volets-100k.vtcat" <<SQL
.timer on
.mode list
SELECT COALESCE(SUM(flag = -1), 0), COALESCE(SUM(flag <> -1 AND imported_at <> '' AND imported_at >= '$borne'), 0) FROM photos;
SELECT COUNT(*) FROM (SELECT substr(captured_at, 1, 7) AS p, COUNT(*) FROM photos WHERE flag <> -1 AND length(captured_at) >= 7 AND substr(captured_at, 5, 1) = '-' GROUP BY p ORDER BY p);
SELECT COUNT(*) FROM (SELECT h.photo_id FROM develop_history h JOIN (SELECT MAX(id) AS m FROM develop_history GROUP BY photo_id) l ON h.id = l.m WHERE h.created_at >= '$borne' ORDER BY h.photo_id);
SQL

echo "== dossiers (10 000)"
sqlite3 "$dossier/volets-dossiers.vtcat" <<SQL
.timer on
SELECT COUNT(*) FROM (SELECT dir_path, COUNT(*) FROM photos WHERE dir_path IS NOT NULL AND dir_path <> '' GROUP BY dir_path ORDER BY dir_path);
SQL

echo "== mot-clé sur 10 000 photos, retrait, dépôt de 5 000 photos sur un album"
sqlite3 "$dossier/volets-100k.vtcat" <<SQL
.timer on
BEGIN IMMEDIATE;
INSERT INTO keywords(parent_id, name) VALUES(-1, 'ReferenceSqlite3');
INSERT OR IGNORE INTO photo_keywords(photo_id, keyword_id) SELECT id, (SELECT id FROM keywords WHERE parent_id = -1 AND name = 'ReferenceSqlite3') FROM photos ORDER BY id LIMIT 10000;
DELETE FROM photo_keywords WHERE keyword_id = (SELECT id FROM keywords WHERE parent_id = -1 AND name = 'ReferenceSqlite3') AND photo_id IN (SELECT id FROM photos ORDER BY id LIMIT 10000);
INSERT INTO collections(parent_id, name, kind) VALUES(-1, 'ReferenceSqlite3', 0);
INSERT OR IGNORE INTO collection_photos(collection_id, photo_id) SELECT (SELECT MAX(id) FROM collections), id FROM photos ORDER BY id DESC LIMIT 5000;
ROLLBACK;
SQL

echo "== mots-clés de 500 photos"
ids="$(sqlite3 "$dossier/volets-100k.vtcat" "SELECT json_group_array(photo_id) FROM (SELECT DISTINCT photo_id FROM photo_keywords ORDER BY photo_id LIMIT 500);")"
sqlite3 "$dossier/volets-100k.vtcat" <<SQL
.timer on
SELECT COUNT(*) FROM (WITH RECURSIVE chemin(id, parent_id, nom, vus) AS (SELECT k.id, k.parent_id, k.name, ',' || k.id || ',' FROM photo_keywords pk JOIN keywords k ON k.id = pk.keyword_id WHERE pk.photo_id IN (SELECT value FROM json_each('$ids')) UNION ALL SELECT p.id, p.parent_id, p.name || '/' || c.nom, c.vus || p.id || ',' FROM keywords p JOIN chemin c ON p.id = c.parent_id WHERE c.parent_id <> -1 AND instr(c.vus, ',' || p.id || ',') = 0) SELECT nom, COUNT(*) FROM chemin WHERE parent_id = -1 AND nom IS NOT NULL GROUP BY nom);
SQL
