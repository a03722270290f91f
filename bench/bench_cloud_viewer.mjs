// The web viewer's time to its first picture for a large run, in headless Chromium, against
// the time the same browser takes to fetch the thinned points alone (what the page cannot do
// without). The run is written straight into a tervalo-cloud's data folder in a temporary folder,
// which is deleted at the end.
//   node bench_cloud_viewer.mjs --cloud tervalo-cloud [--quick] [--records N] [--reps N]
import fs from 'node:fs';
import path from 'node:path';
import {
  PointRecordBytes, launchChromium, openViewerPage, startCloud, tempDir, waitForViewer,
  writePathRecords, writePointRecords,
} from '../tests/cloud/browser/harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const quick = args.includes('--quick');
const binary = option('--cloud');
const records = Number(option('--records', quick ? 2000000 : 40000000));
const reps = Number(option('--reps', quick ? 3 : 5));
const label = records >= 1e6 && records % 1e6 === 0 ? `${records / 1e6}M` : String(records);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const dir = tempDir('tervalo-bench-viewer-');
let cloud;
let browser;
try {
  cloud = await startCloud(binary, dir);
  const name = 'ts_bench_MT20240315-142501';
  const file = path.join(cloud.dataDir, 'record', name);
  const started = Date.now();
  writePointRecords(file, records);
  writePathRecords(path.join(cloud.dataDir, 'pathRecord', name), 3000);
  const fileMb = (records * PointRecordBytes) / 1e6;
  console.log(`bench_cloud_viewer: ${records} records (${fileMb.toFixed(0)} MB, written in ` +
    `${((Date.now() - started) / 1000).toFixed(1)} s), ${reps} repetitions`);

  browser = await launchChromium();
  const firstPicture = [];
  const fetchOnly = [];
  let shown = 0;
  for (let rep = 0; rep < reps; rep++) {
    // The viewer from navigation to its first picture of the run.
    {
      const { page, context } = await openViewerPage(browser);
      await page.goto(cloud.link(name));
      const state = await waitForViewer(page, 600000);
      if (state !== 'ready') throw new Error(`the viewer ended in ${state}`);
      const figures = await page.evaluate(() => ({
        ms: window.tervaloViewer.firstPictureMs, shown: window.tervaloViewer.shownPoints,
      }));
      firstPicture.push(figures.ms);
      shown = figures.shown;
      await context.close();
    }
    // The same thinned answer fetched by a page of the same origin, nothing else done with it.
    {
      const { page, context } = await openViewerPage(browser);
      await page.goto(`${cloud.viewer}/viewer/`);
      const ms = await page.evaluate(async (url) => {
        const start = performance.now();
        const bytes = await (await fetch(url, { cache: 'no-store' })).arrayBuffer();
        if (!bytes.byteLength) throw new Error('nothing fetched');
        return performance.now() - start;
      }, `run/points?name=${name}`);
      fetchOnly.push(ms);
      await context.close();
    }
  }
  const ours = median(firstPicture);
  const base = median(fetchOnly);
  console.log(`  viewer, navigation to first picture: median ${ours.toFixed(0)} ms ` +
    `(${firstPicture.map((v) => v.toFixed(0)).join(', ')}), ${shown} points shown`);
  console.log(`  fetch of the thinned points alone: median ${base.toFixed(0)} ms ` +
    `(${fetchOnly.map((v) => v.toFixed(0)).join(', ')})`);
  console.log(`figure: cloud_viewer_first_picture_${label} = ${ours.toFixed(0)} ms ` +
    `(baseline thinned_fetch_${label} = ${base.toFixed(0)} ms, ratio ${(ours / base).toFixed(2)})`);
} finally {
  if (browser) await browser.close();
  if (cloud) await cloud.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
