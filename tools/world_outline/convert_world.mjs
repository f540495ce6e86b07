// Turns Natural Earth's small-scale admin-0 countries (as shipped by the npm package world-atlas)
// into the map's built-in outline: 176 countries in a fixed order, each a list of "m x,y",
// "l x,y" commands and one final "c", with x and y as fractions of the map's Mercator box.
//
// Run once; the output is committed. Usage (from this folder):
//   npm install --no-package-lock
//   node convert_world.mjs [output.json]
// It fails loudly whenever the result does not match the expected country list.

import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(resolve(here, "package.json"));
const pinned = JSON.parse(readFileSync(resolve(here, "package.json"), "utf8")).dependencies;

function fail(message) {
    console.error(`convert_world: ${message}`);
    process.exit(1);
}

for (const [name, version] of Object.entries(pinned)) {
    const installed = require(`${name}/package.json`).version;
    if (installed !== version) fail(`${name} ${installed} is installed, ${version} is pinned`);
}

const topojson = require("topojson-client");
const topology = require("world-atlas/countries-110m.json");

// The codes the map knows, in the order the outline lists them.
const CODES = ("ae af al am ao ar at au az ba bd be bf bg bi bj bn bo br bs bt bw by bz ca cd " +
    "cf cg ch ci cl cm cn co cr cu cy cz de dj dk do dz ec ee eg eh er es et fk fi fj fr ga gb " +
    "ge gf gh gl gm gn gq gr gt gw gy hn hr ht hu id ie il in iq ir is it jm jo jp ke kg kh kp " +
    "kr xk kw kz la lb lk lr ls lt lu lv ly ma md me mg mk ml mm mn mr mw mx my mz na nc ne ng " +
    "ni nl no np nz om pa pe pg ph pl pk pr ps pt py qa ro rs ru rw sa sb sd se si sj sk sl sn " +
    "so sr ss sv sy sz td tf tg th tj tl tm tn tr tt tw tz ua ug us uy uz ve vn vu ye za zm zw")
    .split(" ");

// ISO 3166-1 numeric -> alpha-2 for every country of the source that has a numeric id.
const NUMERIC = {
    "784": "ae", "004": "af", "008": "al", "051": "am", "024": "ao", "032": "ar", "040": "at",
    "036": "au", "031": "az", "070": "ba", "050": "bd", "056": "be", "854": "bf", "100": "bg",
    "108": "bi", "204": "bj", "096": "bn", "068": "bo", "076": "br", "044": "bs", "064": "bt",
    "072": "bw", "112": "by", "084": "bz", "124": "ca", "180": "cd", "140": "cf", "178": "cg",
    "756": "ch", "384": "ci", "152": "cl", "120": "cm", "156": "cn", "170": "co", "188": "cr",
    "192": "cu", "196": "cy", "203": "cz", "276": "de", "262": "dj", "208": "dk", "214": "do",
    "012": "dz", "218": "ec", "233": "ee", "818": "eg", "732": "eh", "232": "er", "724": "es",
    "231": "et", "238": "fk", "246": "fi", "242": "fj", "250": "fr", "266": "ga", "826": "gb",
    "268": "ge", "288": "gh", "304": "gl", "270": "gm", "324": "gn", "226": "gq", "300": "gr",
    "320": "gt", "624": "gw", "328": "gy", "340": "hn", "191": "hr", "332": "ht", "348": "hu",
    "360": "id", "372": "ie", "376": "il", "356": "in", "368": "iq", "364": "ir", "352": "is",
    "380": "it", "388": "jm", "400": "jo", "392": "jp", "404": "ke", "417": "kg", "116": "kh",
    "408": "kp", "410": "kr", "414": "kw", "398": "kz", "418": "la", "422": "lb", "144": "lk",
    "430": "lr", "426": "ls", "440": "lt", "442": "lu", "428": "lv", "434": "ly", "504": "ma",
    "498": "md", "499": "me", "450": "mg", "807": "mk", "466": "ml", "104": "mm", "496": "mn",
    "478": "mr", "454": "mw", "484": "mx", "458": "my", "508": "mz", "516": "na", "540": "nc",
    "562": "ne", "566": "ng", "558": "ni", "528": "nl", "578": "no", "524": "np", "554": "nz",
    "512": "om", "591": "pa", "604": "pe", "598": "pg", "608": "ph", "616": "pl", "586": "pk",
    "630": "pr", "275": "ps", "620": "pt", "600": "py", "634": "qa", "642": "ro", "688": "rs",
    "643": "ru", "646": "rw", "682": "sa", "090": "sb", "729": "sd", "752": "se", "705": "si",
    "703": "sk", "694": "sl", "686": "sn", "706": "so", "740": "sr", "728": "ss", "222": "sv",
    "760": "sy", "748": "sz", "148": "td", "260": "tf", "768": "tg", "764": "th", "762": "tj",
    "626": "tl", "795": "tm", "788": "tn", "792": "tr", "780": "tt", "158": "tw", "834": "tz",
    "804": "ua", "800": "ug", "840": "us", "858": "uy", "860": "uz", "862": "ve", "704": "vn",
    "548": "vu", "887": "ye", "710": "za", "894": "zm", "716": "zw",
};
// Countries without a numeric id in the source, by name.
const BY_NAME = { "Kosovo": "xk", "N. Cyprus": "cy", "Somaliland": "so" };
const DROPPED = new Set(["010"]); // Antarctica lies outside the box

// The map's box: top-left and bottom-right corners (longitude, latitude).
const LON0 = -169.68, LAT0 = 83.68, LON1 = 190.3, LAT1 = -55.5;
const mercator = (lat) => Math.log(Math.tan((lat * Math.PI) / 360 + Math.PI / 4));

// Gather the source's geometries per code; a code with several geometries (a country and the
// pieces the source keeps apart) is merged so that no inner border remains.
const geometriesByCode = new Map();
for (const geometry of topology.objects.countries.geometries) {
    const name = geometry.properties?.name;
    if (geometry.id !== undefined && DROPPED.has(geometry.id)) continue;
    const code = geometry.id !== undefined ? NUMERIC[geometry.id] : BY_NAME[name];
    if (!code) fail(`no code for the source's country ${geometry.id ?? "(no id)"} "${name}"`);
    if (!geometriesByCode.has(code)) geometriesByCode.set(code, []);
    geometriesByCode.get(code).push(geometry);
}

// Polygons (arrays of rings, the first being the outer one) of one code.
const polygonsByCode = new Map();
for (const [code, geometries] of geometriesByCode) {
    const geometry = geometries.length === 1
        ? topojson.feature(topology, geometries[0]).geometry
        : topojson.merge(topology, geometries);
    if (geometries.length > 1 && geometry.coordinates.length === 0)
        fail(`merging the pieces of "${code}" gave nothing`);
    polygonsByCode.set(code,
        geometry.type === "Polygon" ? [geometry.coordinates] : geometry.coordinates);
}

// Split out a territory that the source keeps inside a larger country.
function splitOut(from, to, belongs) {
    const polygons = polygonsByCode.get(from);
    const moved = polygons.filter(belongs);
    if (moved.length === 0) fail(`no polygon of "${from}" belongs to "${to}"`);
    polygonsByCode.set(from, polygons.filter((p) => !belongs(p)));
    polygonsByCode.set(to, moved);
}
const box = (ring) => ({
    minLon: Math.min(...ring.map((p) => p[0])), maxLon: Math.max(...ring.map((p) => p[0])),
    minLat: Math.min(...ring.map((p) => p[1])), maxLat: Math.max(...ring.map((p) => p[1])),
});
splitOut("fr", "gf", (polygon) => {
    const b = box(polygon[0]);
    return b.minLon > -55 && b.maxLon < -51 && b.minLat > 1.5 && b.maxLat < 6.5;
});
splitOut("no", "sj", (polygon) => box(polygon[0]).minLat > 74);

const produced = [...polygonsByCode.keys()].sort();
const expected = [...CODES].sort();
if (produced.join(" ") !== expected.join(" ")) {
    const missing = expected.filter((c) => !polygonsByCode.has(c));
    const extra = produced.filter((c) => !CODES.includes(c));
    fail(`the codes differ from the list: missing [${missing}], unexpected [${extra}]`);
}

// Longitudes are shifted per ring, never per point, so that no ring tears across the map.
function shiftRing(ring) {
    const crosses = ring.some((p, i) => i > 0 && Math.abs(p[0] - ring[i - 1][0]) > 180);
    if (crosses) return ring.map(([lon, lat]) => [lon < 0 ? lon + 360 : lon, lat]);
    if (ring.every(([lon]) => lon < LON0)) return ring.map(([lon, lat]) => [lon + 360, lat]);
    return ring;
}

const clamp = (v) => Math.min(1, Math.max(0, v));
function fraction(v) {
    let text = clamp(v).toFixed(7).replace(/0+$/, "").replace(/\.$/, "");
    if (!/^[01](\.[0-9]{1,19})?$/.test(text)) fail(`bad number ${text}`);
    return text;
}

// Signed area in box fractions (y pointing down); positive for a clockwise ring on screen.
function area(points) {
    let sum = 0;
    for (let i = 0; i < points.length; i++) {
        const [x1, y1] = points[i];
        const [x2, y2] = points[(i + 1) % points.length];
        sum += x1 * y2 - x2 * y1;
    }
    return sum / 2;
}

let moves = 0, lines = 0;
const countries = CODES.map((code) => {
    const commands = [];
    for (const polygon of polygonsByCode.get(code)) {
        polygon.forEach((ring, index) => {
            let points = shiftRing(ring).map(([lon, lat]) => [
                (lon - LON0) / (LON1 - LON0),
                (mercator(LAT0) - mercator(lat)) / (mercator(LAT0) - mercator(LAT1)),
            ]);
            // Outer rings one way round, holes the other, so that the winding fill leaves the
            // holes (Lesotho inside South Africa) open.
            const outer = index === 0;
            if ((area(points) > 0) !== outer) points = points.reverse();
            const texts = [];
            for (const [x, y] of points) {
                const t = `${fraction(x)},${fraction(y)}`;
                if (texts[texts.length - 1] !== t) texts.push(t);
            }
            // The source has a few rings collapsed to one point (a quantisation artefact).
            if (texts.length === 1) return;
            if (texts.length < 4) fail(`"${code}" has a ring of ${texts.length} points`);
            commands.push(`m${texts[0]}`);
            for (const t of texts.slice(1)) commands.push(`l${t}`);
            moves += 1;
            lines += texts.length - 1;
        });
    }
    if (commands.length === 0) fail(`"${code}" has no outline`);
    commands.push("c");
    return { code, commands };
});

const source = `Natural Earth ${"4.1.0"} admin-0 countries 1:110m (public domain), ` +
    `via world-atlas ${pinned["world-atlas"]}`;
const rows = countries.map(({ code, commands }) =>
    `{"n":"","u":${JSON.stringify(code)},"i":${JSON.stringify(commands)}}`);
const text = `{"n":"World Map","u":${JSON.stringify(source)},"w":1009.0,"h":651.0,` +
    `"g":{"a":"-169.68,83.68","b":"190.3,-55.5"},"i":[\n${rows.join(",\n")}\n]}\n`;
if (!/^[\x00-\x7f]*$/.test(text)) fail("the output is not ASCII");
JSON.parse(text);

const output = resolve(process.argv[2] ?? resolve(here, "../../app/components/map/world_outline.json"));
writeFileSync(output, text);
console.log(`${output}: ${countries.length} countries, ${moves} m, ${lines} l, ` +
    `${countries.length} c, ${text.length} bytes`);
