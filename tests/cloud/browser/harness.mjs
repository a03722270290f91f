// What the browser test, the viewer benchmark and the viewer's picture share: a simulated run
// written as the app records it, a tervalo-cloud of their own on loopback, uploads over its API
// and headless Chromium from Debian driven by playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
export const sourceRoot = path.resolve(here, '../../..');
export const webDir = path.join(sourceRoot, 'tools/cloud/web');

export const PointRecordBytes = 20;
export const PathRecordBytes = 32;

// A small deterministic generator, so that every run of a test sees the same scene.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// One point of a courtyard scene: ground, walls of two buildings, trees; y up, metres. Writes
// its 20-byte record (label, x, y, z, red, green, blue, intensity) at `offset`.
function scenePoint(rnd, view, offset, label) {
  const kind = rnd();
  let x, y, z, r, g, b, i;
  if (kind < 0.45) {  // ground, a gentle slope with gravel and grass patches
    x = rnd() * 60 - 30; z = rnd() * 40 - 20;
    y = 0.02 * x + 0.15 * Math.sin(x * 0.3) * Math.cos(z * 0.25);
    const grass = Math.sin(x * 0.21) + Math.cos(z * 0.17) > 0.4;
    r = grass ? 70 + rnd() * 30 : 130 + rnd() * 40; g = grass ? 110 + rnd() * 40 : 118 + rnd() * 30;
    b = grass ? 50 + rnd() * 20 : 95 + rnd() * 25; i = grass ? 60 + rnd() * 40 : 120 + rnd() * 60;
  } else if (kind < 0.75) {  // two buildings' walls
    const w = rnd() < 0.5;
    const x0 = w ? -24 : 8, x1 = w ? -10 : 24, z0 = w ? -14 : 4, z1 = w ? -2 : 16;
    const side = Math.floor(rnd() * 4);
    const t = rnd();
    x = side < 2 ? x0 + t * (x1 - x0) : (side === 2 ? x0 : x1);
    z = side >= 2 ? z0 + t * (z1 - z0) : (side === 0 ? z0 : z1);
    y = 0.02 * x + rnd() * (w ? 7 : 10);
    const window_ = Math.floor(y * 0.8) % 2 === 1 && Math.floor(t * 12) % 3 === 1;
    r = window_ ? 60 : 190 + rnd() * 30; g = window_ ? 80 : 170 + rnd() * 30;
    b = window_ ? 110 : 140 + rnd() * 30; i = window_ ? 30 : 170 + rnd() * 60;
  } else {  // trees along the paths: a trunk and a crown
    const tree = Math.floor(rnd() * 14);
    const tx = -26 + tree * 4, tz = tree % 2 ? 1 : -0.5;
    const ground = 0.02 * tx;
    if (rnd() < 0.25) {
      const a = rnd() * Math.PI * 2;
      x = tx + 0.2 * Math.cos(a); z = tz + 0.2 * Math.sin(a); y = ground + rnd() * 3;
      r = 90; g = 65; b = 40; i = 90 + rnd() * 30;
    } else {
      const a = rnd() * Math.PI * 2, e = Math.acos(2 * rnd() - 1), rad = 1.6 + rnd() * 0.5;
      x = tx + rad * Math.sin(e) * Math.cos(a); z = tz + rad * Math.sin(e) * Math.sin(a);
      y = ground + 4 + rad * Math.cos(e);
      r = 40 + rnd() * 30; g = 120 + rnd() * 60; b = 40 + rnd() * 20; i = 50 + rnd() * 50;
    }
  }
  view.setUint32(offset, label, true);
  view.setFloat32(offset + 4, x, true);
  view.setFloat32(offset + 8, y, true);
  view.setFloat32(offset + 12, z, true);
  view.setUint8(offset + 16, r); view.setUint8(offset + 17, g);
  view.setUint8(offset + 18, b); view.setUint8(offset + 19, i);
}

// Writes a point record file of `records` records to `file`, in pieces, so that a run of tens of
// millions of records never sits in memory.
export function writePointRecords(file, records, seed = 7) {
  const rnd = random(seed);
  const piece = 1 << 18;
  const fd = fs.openSync(file, 'w');
  try {
    for (let done = 0; done < records; done += piece) {
      const n = Math.min(piece, records - done);
      const bytes = Buffer.alloc(n * PointRecordBytes);
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
      for (let k = 0; k < n; k++) scenePoint(rnd, view, k * PointRecordBytes, (done + k) >> 7);
      fs.writeSync(fd, bytes);
    }
  } finally {
    fs.closeSync(fd);
  }
}

// A path record file: a walk around the courtyard at hand height, one pose a record.
export function writePathRecords(file, poses) {
  const bytes = Buffer.alloc(poses * PathRecordBytes);
  for (let k = 0; k < poses; k++) {
    const a = (k / poses) * Math.PI * 2;
    const x = 14 * Math.cos(a) - 2, z = 7 * Math.sin(a) + 1;
    const o = k * PathRecordBytes;
    bytes.writeUInt32LE(k, o);
    bytes.writeFloatLE(x, o + 4);
    bytes.writeFloatLE(0.02 * x + 1.3, o + 8);
    bytes.writeFloatLE(z, o + 12);
    bytes.writeFloatLE(0, o + 16); bytes.writeFloatLE(0, o + 20);
    bytes.writeFloatLE(Math.sin(a / 2), o + 24); bytes.writeFloatLE(Math.cos(a / 2), o + 28);
  }
  fs.writeFileSync(file, bytes);
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Starts tervalo-cloud on ports the system picks; resolves once it listens.
export async function startCloud(binary, dir, extraArgs = []) {
  const certDir = path.join(dir, 'cert');
  execFileSync(path.join(sourceRoot, 'scripts/make-cloud-cert'), [certDir], { stdio: 'ignore' });
  const portsFile = path.join(dir, 'ports');
  const log = fs.openSync(path.join(dir, 'cloud.log'), 'w');
  const child = spawn(binary, [
    '--data-dir', path.join(dir, 'data'), '--port', '0', '--viewer-port', '0',
    '--cert', path.join(certDir, 'cloud-cert.pem'), '--key', path.join(certDir, 'cloud-key.pem'),
    '--ports-file', portsFile, ...extraArgs,
  ], { stdio: ['ignore', log, log] });
  let exited = null;
  child.on('exit', (code) => { exited = code; });
  const until = Date.now() + 20000;
  while (!fs.existsSync(portsFile)) {
    if (exited !== null) throw new Error(`tervalo-cloud exited with ${exited}: ${readLog(dir)}`);
    if (Date.now() > until) throw new Error('tervalo-cloud did not start within 20 s');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const ports = Object.fromEntries(fs.readFileSync(portsFile, 'utf8').trim().split('\n')
    .map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
  return {
    api: `http://127.0.0.1:${ports.api}`,
    viewer: `https://127.0.0.1:${ports.viewer}`,
    dataDir: path.join(dir, 'data'),
    link: (name) => `https://127.0.0.1:${ports.viewer}/viewer/?load=data/${encodeURIComponent(name)}`,
    stop: () => new Promise((resolve) => {
      if (exited !== null) return resolve(exited);
      child.once('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}

export function readLog(dir) {
  try { return fs.readFileSync(path.join(dir, 'cloud.log'), 'utf8'); } catch { return ''; }
}

// Uploads a file as the app does: a multipart POST with one file part named after the run.
export async function upload(cloud, endpoint, part, cloudName, file) {
  const form = new FormData();
  form.append(part, await fs.openAsBlob(file, { type: 'application/octet-stream' }), cloudName);
  const response = await fetch(`${cloud.api}${endpoint}`, { method: 'POST', body: form });
  const text = await response.text();
  if (!response.ok) throw new Error(`${endpoint} answered ${response.status}: ${text}`);
}

// Debian's Chromium, headless, with WebGL on the CPU (SwiftShader): no GPU is needed.
export async function launchChromium() {
  const require = createRequire(path.join(webDir, 'package.json'));
  let playwright;
  try {
    playwright = require('playwright-core');
  } catch {
    throw new Error(`playwright-core is not installed in ${webDir}: run scripts/setup --tests`);
  }
  const executablePath = process.env.TERVALO_CHROMIUM || '/usr/bin/chromium';
  return playwright.chromium.launch({
    executablePath,
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--no-sandbox'],
  });
}

// A page that trusts the service's self-signed certificate and notes every request it makes.
export async function openViewerPage(browser, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  return { page, requests, errors, context };
}

// Waits until the viewer has shown the run or said why not.
export async function waitForViewer(page, timeout = 120000) {
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', null, { timeout });
  return page.evaluate(() => document.body.dataset.state);
}
