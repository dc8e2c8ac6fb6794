#!/usr/bin/python3
"""The GIS outputs as a GIS opens them, through GDAL's Python bindings (what QGIS itself reads them
with): the companion's CSV, its .csvt and .prj, the GeoPackage and the grid of a run on the
southern African survey, imported with a custom transverse Mercator and with a UTM zone.

  gis_layers_check.py BUILD_BIN EXAMPLES_DIR

Checks that the CSV's column names are the GeoPackage's, that no two differ only in case, that
the .csvt types every column and GDAL's CSV driver takes them, that the GeoPackage's point is an
Integer64 and its other fields have their types, and that the .prj, the CSV as GDAL opens it, the
GeoPackage and the grid hold one CRS: the same text of WKT2:2019, the text by which QGIS compares
two CRSs, with a name and the base CRS "WGS 84". Exits 1 naming the first difference."""

import os
import subprocess
import sys
import tempfile

try:
    from osgeo import gdal, ogr, osr
except ImportError:
    sys.exit("gis_layers_check.py: GDAL's Python bindings are missing (Debian: python3-gdal)")

gdal.UseExceptions()

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("gis_layers_check.py: %s exited %d:\n%s" % (args[0], done.returncode, done.stderr))


def compared(srs):
    """The CRS as QGIS compares it: by its authority and code when it has them, otherwise by its
    text of WKT2:2019."""
    if srs is None:
        return ""
    if srs.GetAuthorityName(None) and srs.GetAuthorityCode(None):
        return "%s:%s" % (srs.GetAuthorityName(None), srs.GetAuthorityCode(None))
    return srs.ExportToWkt(["FORMAT=WKT2_2019", "MULTILINE=NO"])


def check_run(folder, bindir, survey, crs_to, name):
    points = os.path.join(folder, "points.txt")
    run([os.path.join(bindir, "tovrel-density-import"), survey, points, "--lon", "longitude",
         "--lat", "latitude", "--height", "height_sea_level_m", "--gravity", "gravity_mgal",
         "--crs-to", crs_to])
    out = os.path.join(folder, "out")
    os.mkdir(out)
    csv = os.path.join(out, "result.csv")
    gpkg = os.path.join(out, "result.gpkg")
    grid = os.path.join(out, "result.tif")
    run([os.path.join(bindir, "tovrel-density-cli"), points, os.path.join(out, "result.dat"),
         "--inner", "20000", "--outer", "100000", "--csv", csv, "--gpkg", gpkg, "--grid", grid])

    with open(csv, encoding="utf-8") as text:
        header = text.readline().rstrip("\r\n").split(",")
    lower = [column.lower() for column in header]
    check(len(set(lower)) == len(lower), "two CSV columns differ only in case: %s" % header)

    # The .csvt, as GDAL's CSV driver reads it.
    with open(os.path.join(out, "result.csvt"), encoding="utf-8") as text:
        types = [t.strip('"') for t in text.read().rstrip("\r\n").split(",")]
    check(len(types) == len(header), ".csvt has %d types for %d columns" % (len(types), len(header)))
    expected = {"point": "Integer64", "disk_n": "Integer", "ring_n": "Integer",
                "passed": "Integer(Boolean)", "status": "String", "d": "Real", "x": "Real",
                "se_d": "Real", "ring_nte": "Real"}
    for column, kind in expected.items():
        check(column in header and types[header.index(column)] == kind,
              ".csvt types %s as %s, not %s" % (column, types[header.index(column)]
                                                 if column in header else "nothing", kind))
    # As a GIS opens it with its points at x and y, the CRS from the .prj.
    csv_layer_source = gdal.OpenEx(csv, gdal.OF_VECTOR,
                                   open_options=["X_POSSIBLE_NAMES=x", "Y_POSSIBLE_NAMES=y"])
    csv_layer = csv_layer_source.GetLayer(0)
    definition = csv_layer.GetLayerDefn()
    csv_fields = [definition.GetFieldDefn(i) for i in range(definition.GetFieldCount())]
    check(csv_layer.GetFeatureCount() == 14359,
          "GDAL reads %d rows of the CSV, not 14359" % csv_layer.GetFeatureCount())
    check([f.GetName() for f in csv_fields] == header,
          "GDAL reads the CSV's columns as %s" % [f.GetName() for f in csv_fields])
    ogr_types = {"Integer64": ogr.OFTInteger64, "Integer": ogr.OFTInteger,
                 "Integer(Boolean)": ogr.OFTInteger, "String": ogr.OFTString, "Real": ogr.OFTReal}
    for field, kind in zip(csv_fields, types):
        check(field.GetType() == ogr_types[kind],
              "GDAL reads the CSV's %s as %s, not %s" % (field.GetName(), field.GetTypeName(), kind))

    # The GeoPackage: the CSV's names and types.
    source = gdal.OpenEx(gpkg, gdal.OF_VECTOR)
    layer = source.GetLayer(0)
    definition = layer.GetLayerDefn()
    fields = [definition.GetFieldDefn(i) for i in range(definition.GetFieldCount())]
    check([f.GetName() for f in fields] == header,
          "the GeoPackage's fields %s are not the CSV's %s" % ([f.GetName() for f in fields], header))
    for field, kind in zip(fields, types):
        check(field.GetType() == ogr_types[kind],
              "the GeoPackage's %s is %s, not %s" % (field.GetName(), field.GetTypeName(), kind))
        if kind == "Integer(Boolean)":
            check(field.GetSubType() == ogr.OFSTBoolean, "%s is not a boolean" % field.GetName())
    feature = layer.GetNextFeature()
    check(feature.GetFieldAsString("point") == "1",
          "the first point reads '%s', not '1'" % feature.GetFieldAsString("point"))

    # One CRS.
    prj = osr.SpatialReference()
    with open(os.path.join(out, "result.prj"), encoding="utf-8") as text:
        prj.SetFromUserInput(text.read())
    texts = {
        ".prj": compared(prj),
        "the CSV in GDAL": compared(csv_layer.GetSpatialRef()),
        "the GeoPackage": compared(layer.GetSpatialRef()),
        "the grid": compared(gdal.Open(grid).GetSpatialRef()),
    }
    for where, text in texts.items():
        check(text == texts[".prj"], "the CRS of %s differs from the .prj's:\n  %s\n  %s"
              % (where, text, texts[".prj"]))
    check(prj.GetName() == name, "the CRS is named '%s', not '%s'" % (prj.GetName(), name))
    check(gdal.Open(grid).GetSpatialRef().GetName() == name, "the grid's CRS is named '%s', not '%s'"
          % (gdal.Open(grid).GetSpatialRef().GetName(), name))
    check(prj.GetAttrValue("GEOGCS") == "WGS 84",
          "the base CRS is named '%s', not 'WGS 84'" % prj.GetAttrValue("GEOGCS"))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bindir, examples = sys.argv[1], sys.argv[2]
    survey = os.path.join(examples, "southern-africa-gravity.csv")
    cases = [("+proj=tmerc +lon_0=22 +datum=WGS84 +units=m", "Transverse Mercator 22°E, WGS 84"),
             ("EPSG:32734", "WGS 84 / UTM zone 34S")]
    for crs_to, name in cases:
        with tempfile.TemporaryDirectory(prefix="gis_layers_") as folder:
            before = len(failures)
            check_run(folder, bindir, survey, crs_to, name)
            for failure in failures[before:]:
                print("%s: %s" % (crs_to, failure), file=sys.stderr)
    if failures:
        sys.exit(1)
    print("gis_layers_check.py: the CSV, its .csvt and .prj, the GeoPackage and the grid agree")


main()
