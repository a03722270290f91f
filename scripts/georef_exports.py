"""The georeferenced exports read by peers, for scripts/check-exports: a synthetic run whose
scanner frame lies on the earth under a known transform, with an NMEA record of RTK fixes.
projinfo and gdalsrsinfo read the WKT from the LAS file, ogrinfo the GeoJSON trajectory, and
an independent LAS reader here checks the WKT record and that the points at the fixes lie where
cs2cs puts those fixes."""
import json
import math
import os
import struct
import subprocess

RUN = "georef_MT20240315-142501"
EPSG = 32632
YAW = math.radians(30)
ORIGIN = (500100.0, 5150200.0, 540.0)
BASE_MS = 1710512701000


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=180, **kw)


def to_map(x, y, z):
    c, s = math.cos(YAW), math.sin(YAW)
    return (ORIGIN[0] + c * x - s * y, ORIGIN[1] + s * x + c * y, ORIGIN[2] + z)


def scanner_at(label):
    """The scanner on a figure of eight, in its frame (z up)."""
    t = label * 0.01
    return (20 * math.cos(t), 15 * math.sin(2 * t), 0.5 * math.sin(t))


def cs2cs(points, inverse):
    src, dst = ("EPSG:%d" % EPSG, "EPSG:4326") if inverse else ("EPSG:4326", "EPSG:%d" % EPSG)
    text = "".join("%.10f %.10f\n" % p for p in points)
    out = run(["cs2cs", src, dst, "-f", "%.10f"], input=text)
    return [tuple(float(v) for v in line.split()[:2]) for line in out.stdout.splitlines()]


def gga(lat, lon, alt):
    def dm(deg, digits):
        a = abs(deg)
        whole = int(a)
        return "%0*d%011.8f" % (digits, whole, (a - whole) * 60)
    body = "GPGGA,120000.00,%s,%s,%s,%s,4,18,0.6,%.4f,M,47.0,M,," % (
        dm(lat, 2), "S" if lat < 0 else "N", dm(lon, 3), "W" if lon < 0 else "E", alt)
    checksum = 0
    for ch in body:
        checksum ^= ord(ch)
    return "$%s*%02X" % (body, checksum)


def write_run(data):
    """Poses at 10 Hz with a point at each, fixes at 1 Hz taken at a pose."""
    for folder in ("record", "pathRecord", "nmeaRecord"):
        os.makedirs(os.path.join(data, folder), exist_ok=True)
    labels = range(0, 601)
    with open(os.path.join(data, "record", RUN), "wb") as rec, \
            open(os.path.join(data, "pathRecord", RUN), "wb") as path:
        for k in labels:
            x, y, z = scanner_at(k)
            # The viewer's frame: x, up, depth; the quaternion stored x, z, y, w.
            rec.write(struct.pack("<I3f4B", 7, x, z, y, 10, 20, 30, 40))
            path.write(struct.pack("<I7f", k, x, z, y, 0, 0, 0, 1))
    fixes = [to_map(*scanner_at(k)) for k in range(0, 600, 10)]
    latlon = cs2cs([(e, n) for e, n, _ in fixes], inverse=True)
    with open(os.path.join(data, "nmeaRecord", RUN), "w") as nmea:
        for i, ((lat, lon), fix) in enumerate(zip(latlon, fixes)):
            ms = BASE_MS + i * 1000
            nmea.write("%d,%d,%d,%s\n" % (ms, i * 10, ms, gga(lat, lon, fix[2])))
    return latlon


def read_las(path):
    with open(path, "rb") as f:
        b = f.read()
    head = {
        "encoding": struct.unpack_from("<H", b, 6)[0],
        "version": (b[24], b[25]),
        "header": struct.unpack_from("<H", b, 94)[0],
        "offset": struct.unpack_from("<I", b, 96)[0],
        "vlrs": struct.unpack_from("<I", b, 100)[0],
        "format": b[104],
        "length": struct.unpack_from("<H", b, 105)[0],
        "scale": struct.unpack_from("<3d", b, 131),
        "origin": struct.unpack_from("<3d", b, 155),
    }
    records, at = [], head["header"]
    for _ in range(head["vlrs"]):
        user = b[at + 2:at + 18].rstrip(b"\0").decode()
        record_id, size = struct.unpack_from("<HH", b, at + 18)
        records.append((user, record_id, b[at + 54:at + 54 + size]))
        at += 54 + size
    points = []
    for p in range(head["offset"], len(b) - head["length"] + 1, head["length"]):
        xyz = struct.unpack_from("<3i", b, p)
        points.append(tuple(xyz[k] * head["scale"][k] + head["origin"][k] for k in range(3)))
    return head, records, points


def check(checks, cli, work):
    print("== a georeferenced run (LAS 1.4 in EPSG:%d, GeoJSON path)" % EPSG)
    data = os.path.join(work, "georef-data")
    latlon = write_run(data)
    las = os.path.join(work, RUN + ".las")
    done = run([cli, "export", RUN, "--format", "las", "--crs", "auto", "--path", "geojson",
                "--data-dir", data, "--out", las])
    if not checks.expect(done.returncode == 0, "tervalo-cli export --crs failed: " + done.stderr):
        return
    result = json.loads(done.stdout)
    checks.expect(result["georeference"]["fixes_used"] == 60,
                  "the fit used %s" % result["georeference"])
    head, records, points = read_las(las)
    checks.expect(head["version"] == (1, 4) and head["format"] == 7,
                  "LAS %s point format %d" % (head["version"], head["format"]))
    checks.expect(head["encoding"] & 16 == 16, "the global encoding's WKT bit is not set")
    wkt = [r[2] for r in records if r[0] == "LASF_Projection" and r[1] == 2112]
    if not checks.expect(len(wkt) == 1, "no OGC WKT record in %s" % [r[:2] for r in records]):
        return
    text = wkt[0].rstrip(b"\0").decode()
    checks.expect(any(r[0] == "tervalo" for r in records), "no fit report record")
    info = run(["projinfo", "--identify", text])
    checks.expect("EPSG:%d" % EPSG in info.stdout and "100 %" in info.stdout,
                  "projinfo does not identify the WKT as EPSG:%d: %s" % (EPSG, info.stdout[-300:]))
    srs = run(["gdalsrsinfo", "-e", text])
    checks.expect("EPSG:%d" % EPSG in srs.stdout, "gdalsrsinfo reads %s" % srs.stdout.strip())
    # A sample of the fixes through cs2cs against the points at those poses.
    sample = list(range(0, 60, 7))
    projected = cs2cs([latlon[i] for i in sample], inverse=False)
    for i, (e, n) in zip(sample, projected):
        p = points[i * 10]
        checks.expect(abs(p[0] - e) < 0.005 and abs(p[1] - n) < 0.005,
                      "the point at fix %d is %s, cs2cs puts the fix at %.4f %.4f" % (i, p, e, n))
    geojson = os.path.splitext(las)[0] + "-path.geojson"
    ogr = run(["ogrinfo", "-ro", "-al", "-so", geojson])
    checks.expect(ogr.returncode == 0 and "Line String" in ogr.stdout and
                  "Feature Count: 1" in ogr.stdout, "ogrinfo reads %s" % (ogr.stdout + ogr.stderr))
    # The scanner's own frame: LAS 1.4 names it as a local engineering CRS that PROJ reads.
    local = os.path.join(work, RUN + "-local.las")
    done = run([cli, "export", RUN, "--format", "las", "--las-version", "1.4", "--path", "none",
                "--data-dir", data, "--out", local])
    if checks.expect(done.returncode == 0, "the local LAS 1.4 export failed: " + done.stderr):
        _, records, _ = read_las(local)
        local_wkt = [r[2] for r in records if r[1] == 2112]
        if checks.expect(len(local_wkt) == 1, "no WKT record in the local LAS 1.4 export"):
            info = run(["projinfo", local_wkt[0].rstrip(b"\0").decode()])
            checks.expect(info.returncode == 0 and "ENGCRS" in info.stdout,
                          "projinfo does not read the local frame's WKT: " + info.stderr)
