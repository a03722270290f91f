// Reads a LAS file with the readers web viewers use and prints, as JSON, what each one found:
// @loaders.gl/las (colorDepth 'auto'; its laz-perf loader for LAS up to 1.3, its laz-rs loader
// for 1.4) and laz-perf on its own. For each: the point count, the bounds and the points at the
// indices given after the file name.
//
//   node read-las.mjs FILE [INDEX...]
import {readFileSync} from 'node:fs';
import {parse} from '@loaders.gl/core';
import {LASLoader, LAZRsLoader} from '@loaders.gl/las';
import {createLazPerf} from 'laz-perf';

const [file, ...indexArgs] = process.argv.slice(2);
if (!file) {
  console.error('usage: node read-las.mjs FILE [INDEX...]');
  process.exit(2);
}
const indices = indexArgs.map(Number);
const bytes = readFileSync(file);
const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
const view = new DataView(buffer);
const minor = view.getUint8(25);

// Node's fetch does not read file URLs, so the laz-rs decoder is handed its WebAssembly bytes.
async function lazRs() {
  const dir = new URL('./node_modules/@loaders.gl/las/dist/libs/laz-rs-wasm/', import.meta.url);
  const init = (await import(new URL('laz_rs_wasm.js', dir))).default;
  await init({module_or_path: readFileSync(new URL('laz_rs_wasm_bg.wasm', dir))});
  return LAZRsLoader;
}

async function loadersGl() {
  const loader = minor >= 4 ? await lazRs() : LASLoader;
  const data = await parse(buffer, loader, {las: {colorDepth: 'auto', fp64: true}, worker: false});
  const count = data.header.vertexCount;
  const pos = data.attributes.POSITION?.value ?? [];
  const colour = data.attributes.COLOR_0?.value ?? [];
  const intensity = data.attributes.intensity?.value ?? [];
  const stride = count > 0 ? colour.length / count : 4;
  return {
    reader: minor >= 4 ? '@loaders.gl/las LAZRsLoader' : '@loaders.gl/las LASLoader',
    count,
    mins: data.loaderData.mins,
    maxs: data.loaderData.maxs,
    points: indices.map((i) => ({
      x: pos[3 * i], y: pos[3 * i + 1], z: pos[3 * i + 2],
      red: colour[stride * i], green: colour[stride * i + 1], blue: colour[stride * i + 2],
      intensity: intensity[i],
    })),
  };
}

async function lazPerf() {
  const lp = await createLazPerf();
  const filePtr = lp._malloc(bytes.length);
  lp.HEAPU8.set(bytes, filePtr);
  const las = new lp.LASZip();
  las.open(filePtr, bytes.length);
  const count = las.getCount();
  const length = las.getPointLength();
  const format = las.getPointFormat();
  const rgbAt = format === 7 ? 30 : 20;
  const scale = [0, 1, 2].map((i) => view.getFloat64(131 + 8 * i, true));
  const offset = [0, 1, 2].map((i) => view.getFloat64(155 + 8 * i, true));
  const pointPtr = lp._malloc(length);
  const mins = [Infinity, Infinity, Infinity];
  const maxs = [-Infinity, -Infinity, -Infinity];
  const wanted = new Map(indices.map((i) => [i, null]));
  for (let i = 0; i < count; ++i) {
    las.getPoint(pointPtr);
    const p = new DataView(lp.HEAPU8.buffer, pointPtr, length);
    const xyz = [0, 1, 2].map((k) => p.getInt32(4 * k, true) * scale[k] + offset[k]);
    for (let k = 0; k < 3; ++k) {
      mins[k] = Math.min(mins[k], xyz[k]);
      maxs[k] = Math.max(maxs[k], xyz[k]);
    }
    if (wanted.has(i)) {
      wanted.set(i, {
        x: xyz[0], y: xyz[1], z: xyz[2],
        red: p.getUint16(rgbAt, true), green: p.getUint16(rgbAt + 2, true),
        blue: p.getUint16(rgbAt + 4, true), intensity: p.getUint16(12, true),
      });
    }
  }
  lp._free(pointPtr);
  las.delete();
  lp._free(filePtr);
  return {reader: 'laz-perf', count, format, length, mins, maxs, points: indices.map((i) => wanted.get(i))};
}

const out = {};
for (const [name, read] of [['loaders', loadersGl], ['lazperf', lazPerf]]) {
  try {
    out[name] = await read();
  } catch (e) {
    out[name] = {error: String(e && e.message ? e.message : e)};
  }
}
console.log(JSON.stringify(out));
