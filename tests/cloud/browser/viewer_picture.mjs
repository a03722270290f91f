// A picture of a run in the web viewer, taken by headless Chromium: the run's two record files
// are uploaded to a tervalo-cloud of its own on loopback, as the app uploads them, and its
// viewer link is opened.
//   node viewer_picture.mjs --cloud BIN --points FILE --path FILE --name CLOUD_NAME --out PNG
//       [--mode colour|intensity|mono|height]
import fs from 'node:fs';
import {
  launchChromium, openViewerPage, readLog, startCloud, tempDir, upload, waitForViewer,
} from './harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const dir = tempDir('tervalo-viewer-picture-');
let cloud;
let browser;
try {
  cloud = await startCloud(option('--cloud'), dir);
  const name = option('--name');
  await upload(cloud, '/upload/', 'vidFile', name, option('--points'));
  if (fs.existsSync(option('--path'))) {
    await upload(cloud, '/posUpload/', 'posFile', name, option('--path'));
  }
  browser = await launchChromium();
  const { page, errors } = await openViewerPage(browser, { width: 1280, height: 800 });
  await page.goto(`${cloud.link(name)}&mode=${option('--mode', 'colour')}`);
  const state = await waitForViewer(page);
  if (state !== 'ready') {
    throw new Error(`the viewer ended in ${state}: ${await page.textContent('#message')} ` +
      errors.join('; '));
  }
  await page.screenshot({ path: option('--out') });
  const shown = await page.textContent('#run-shown');
  console.log(`viewer picture: ${option('--out')} (${shown})`);
} catch (error) {
  console.error(`viewer picture: ${error.message}\n${readLog(dir)}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  if (cloud) await cloud.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
