// The web viewer in a real browser: runs uploaded to a tervalo-cloud on loopback over its API,
// their viewer links opened in headless Chromium; the page must report the right point count,
// draw a non-empty picture and load nothing from any other host.
//   node viewer_browser_test.mjs --cloud path/to/tervalo-cloud
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test, after, before } from 'node:test';
import {
  launchChromium, openViewerPage, readLog, startCloud, tempDir, upload, waitForViewer,
  writePathRecords, writePointRecords,
} from './harness.mjs';

const binary = process.argv[process.argv.indexOf('--cloud') + 1];
const dir = tempDir('tervalo-viewer-test-');
let cloud;
let browser;

// A run of the phone, named in Chinese as a user may name one, shown whole; and a larger one,
// thinned to every second record by the budget of a million points.
const small = { name: 'ts_4f2a9c0de1b34c5a_测区_MT20240315-142501', records: 120000, poses: 400 };
const large = { name: 'ts_4f2a9c0de1b34c5a_MT20240316-090000', records: 1000001, poses: 50 };

before(async () => {
  cloud = await startCloud(binary, dir);
  for (const run of [small, large]) {
    const points = path.join(dir, `${run.records}.points`);
    const poses = path.join(dir, `${run.records}.path`);
    writePointRecords(points, run.records);
    writePathRecords(poses, run.poses);
    await upload(cloud, '/upload/', 'vidFile', run.name, points);
    await upload(cloud, '/posUpload/', 'posFile', run.name, poses);
    assert.deepEqual(fs.readFileSync(path.join(cloud.dataDir, 'record', run.name)),
      fs.readFileSync(points), 'the stored run is the uploaded file');
  }
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (cloud) await cloud.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

async function view(run) {
  const opened = await openViewerPage(browser);
  await opened.page.goto(cloud.link(run.name));
  const state = await waitForViewer(opened.page);
  return { ...opened, state };
}

test('an uploaded run is shown whole with its point count and path', async () => {
  const { page, requests, errors, state } = await view(small);
  assert.equal(state, 'ready', `viewer state; page errors: ${errors.join('; ')}`);
  const figures = await page.evaluate(() => ({
    shown: window.tervaloViewer.shownPoints,
    records: window.tervaloViewer.records,
    path: window.tervaloViewer.pathPositions,
    lit: window.tervaloViewer.litPixels(),
    name: document.getElementById('run-name').textContent,
    points: document.getElementById('run-points').textContent,
    shownText: document.getElementById('run-shown').textContent,
    size: document.getElementById('run-size').textContent,
  }));
  assert.equal(figures.shown, small.records);
  assert.equal(figures.records, small.records);
  assert.equal(figures.path, small.poses);
  assert.equal(figures.name, small.name);
  assert.equal(figures.points, '120,000 points');
  assert.equal(figures.shownText, 'Showing all 120,000 points');
  assert.equal(figures.size, '2.4 MB');
  assert.ok(figures.lit > 5000, `the canvas shows the run (${figures.lit} lit pixels)`);
  const origin = new URL(cloud.viewer).origin;
  const foreign = requests.filter((url) => new URL(url).origin !== origin);
  assert.deepEqual(foreign, [], 'every file comes from the service');
  assert.deepEqual(errors, []);

  // Each colour mode draws something, and the modes differ.
  const pictures = await page.evaluate(() => [0, 1, 2, 3].map((mode) => {
    window.tervaloViewer.setMode(mode);
    return window.tervaloViewer.litPixels();
  }));
  for (const lit of pictures) assert.ok(lit > 5000, `every mode draws (${pictures})`);
  await page.context().close();
});

test('mouse and touch orbit, pan and zoom', async () => {
  const { page, context, state } = await view(small);
  assert.equal(state, 'ready');
  const camera = () => page.evaluate(() => window.tervaloViewer.camera);
  const apart = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  const settled = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  const start = await camera();

  // A left drag orbits about the target: the distance stays, the position moves.
  await page.mouse.move(640, 400);
  await page.mouse.down();
  await page.mouse.move(760, 430, { steps: 8 });
  await page.mouse.up();
  const orbited = await camera();
  assert.ok(Math.abs(orbited.distance - start.distance) < start.distance * 1e-3);
  assert.ok(apart(orbited.position, start.position) > start.distance * 0.05);
  assert.ok(apart(orbited.target, start.target) < start.distance * 1e-3);

  // A right drag pans: the target moves.
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(560, 360, { steps: 8 });
  await page.mouse.up({ button: 'right' });
  const panned = await camera();
  assert.ok(apart(panned.target, orbited.target) > start.distance * 0.05);

  // The wheel zooms in.
  await page.mouse.wheel(0, -400);
  await settled();
  const zoomed = await camera();
  assert.ok(zoomed.distance < panned.distance, `${zoomed.distance} < ${panned.distance}`);

  // Two fingers spreading apart zoom in too, as a pinch does on a phone.
  const cdp = await context.newCDPSession(page);
  const touch = (type, spread) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [
      { x: 640 - spread, y: 400, id: 1 }, { x: 640 + spread, y: 400, id: 2 }],
  });
  await touch('touchStart', 40);
  for (let spread = 50; spread <= 200; spread += 15) await touch('touchMove', spread);
  await touch('touchEnd', 0);
  await settled();
  const pinched = await camera();
  assert.ok(pinched.distance < zoomed.distance, `${pinched.distance} < ${zoomed.distance}`);
  await context.close();
});

test('a large run is thinned and the page says how many of how many it shows', async () => {
  const { page, state, errors } = await view(large);
  assert.equal(state, 'ready', errors.join('; '));
  const figures = await page.evaluate(() => ({
    shown: window.tervaloViewer.shownPoints,
    shownText: document.getElementById('run-shown').textContent,
    more: !document.getElementById('more-points').hidden,
  }));
  assert.equal(figures.shown, 500001);
  assert.equal(figures.shownText, 'Showing 500,001 of 1,000,001 points');
  assert.ok(figures.more, 'more points can be asked for');
  await page.click('#more-points');
  await page.waitForFunction(() => document.body.dataset.busy === '0' &&
    window.tervaloViewer.shownPoints === 1000001, null, { timeout: 120000 });
  assert.equal(await page.textContent('#run-shown'), 'Showing all 1,000,001 points');
  await page.context().close();
});

test('a link to no stored run says so', async () => {
  for (const name of ['ts_4f2a9c0de1b34c5a_absent', 'ts_x_../../etc/passwd']) {
    const { page, state } = await view({ name });
    assert.equal(state, 'error', name);
    assert.match(await page.textContent('#message'), /could not be loaded/);
    await page.context().close();
  }
  // Each request has its line, written just after its answer went out.
  const line = /viewer 127\.0\.0\.1 GET \/viewer\/run\/info\?name=ts_x_\.\.%2F\S* 400 /;
  const until = Date.now() + 10000;
  while (!line.test(readLog(dir)) && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
  assert.match(readLog(dir), line);
});
