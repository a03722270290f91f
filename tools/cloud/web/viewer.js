// The run viewer: loads a stored run's points (thinned by the service to a point budget) and its
// path, and shows them in 3D with the app's four colour modes. Everything it loads comes from
// the service that served the page.
import * as THREE from './lib/three.module.js';
import { OrbitControls } from './lib/OrbitControls.js';

// Bytes of one point as the service sends it: x, y, z as little-endian floats, four colour
// bytes (red, green, blue, and the fourth byte, the return's intensity).
const PointBytes = 16;
const PathBytes = 12;
// Points beyond this (or not a number) are left out, as the app's review leaves them out.
const Bound = 1000000;
const Modes = ['colour', 'intensity', 'mono', 'height'];

const $ = (id) => document.getElementById(id);
const state = {
  name: '',
  info: null,
  budget: 1,
  mode: 1,  // intensity, as the app's saved-run viewer opens
  pointSize: 2,
  points: null,
  path: null,
  minY: 0,
  maxY: 0,
  firstPictureMs: null,
  marks: {},
};

// The page's figures for the browser test and the benchmark.
window.tervaloViewer = {
  get state() { return document.body.dataset.state; },
  get shownPoints() { return state.points ? state.shown : 0; },
  get records() { return state.info ? state.info.records : 0; },
  get pathPositions() { return state.path ? state.pathCount : 0; },
  get firstPictureMs() { return state.firstPictureMs; },
  // When each stage of the first load ended, in ms from navigation: where the time goes.
  get marks() { return { ...state.marks }; },
  // Where the camera is: the input test's check that a drag, the wheel and a pinch move it.
  get camera() {
    return { distance: camera.position.distanceTo(controls.target),
      position: camera.position.toArray(), target: controls.target.toArray() };
  },
  litPixels,
  setMode,
};

// ---- the 3D view

const canvas = $('view');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: false });
renderer.setPixelRatio(window.devicePixelRatio || 1);
renderer.setClearColor(0x1a1a1f, 1);  // the app's background
const scene = new THREE.Scene();
// The run's frame has y up and is left-handed; mirroring z shows it the right way round.
const run = new THREE.Group();
run.scale.set(1, 1, -1);
scene.add(run);
const camera = new THREE.PerspectiveCamera(60, 1, 0.05, 100000);
const controls = new OrbitControls(camera, canvas);
controls.enableDamping = false;
controls.screenSpacePanning = true;
controls.addEventListener('change', requestRender);

const pointMaterial = new THREE.ShaderMaterial({
  uniforms: {
    pointSize: { value: state.pointSize * renderer.getPixelRatio() },
    mode: { value: state.mode },
    minAxis: { value: 0 },
    maxAxis: { value: 1 },
  },
  vertexShader: `
    uniform float pointSize;
    uniform int mode;
    uniform float minAxis;
    uniform float maxAxis;
    attribute vec4 rgba;
    varying vec3 vColour;
    // Viridis at nine even steps, as the app colours by height.
    vec3 heightRamp(float t) {
      vec3 stops[9];
      stops[0] = vec3(0.267, 0.004, 0.329); stops[1] = vec3(0.278, 0.176, 0.482);
      stops[2] = vec3(0.231, 0.322, 0.545); stops[3] = vec3(0.173, 0.447, 0.557);
      stops[4] = vec3(0.129, 0.569, 0.549); stops[5] = vec3(0.157, 0.682, 0.502);
      stops[6] = vec3(0.369, 0.788, 0.384); stops[7] = vec3(0.678, 0.863, 0.188);
      stops[8] = vec3(0.992, 0.906, 0.145);
      float x = clamp(t, 0.0, 1.0) * 8.0;
      int i = int(min(floor(x), 7.0));
      vec3 low = stops[0]; vec3 high = stops[1];
      for (int k = 0; k < 8; ++k) { if (k == i) { low = stops[k]; high = stops[k + 1]; } }
      return mix(low, high, x - float(i));
    }
    void main() {
      bool inBounds = all(lessThanEqual(abs(position), vec3(${Bound}.0)));
      if (mode == 0) vColour = rgba.rgb;
      else if (mode == 1) vColour = vec3(mix(0.2, 1.0, pow(rgba.a, 0.6)));
      else if (mode == 2) vColour = vec3(0.86, 0.88, 0.90);
      else {
        float span = maxAxis - minAxis;
        vColour = heightRamp(span > 0.0 ? (position.y - minAxis) / span : 0.5);
      }
      gl_PointSize = pointSize;
      // A point left out goes outside the clip volume.
      gl_Position = inBounds ? projectionMatrix * modelViewMatrix * vec4(position, 1.0)
                             : vec4(2.0, 2.0, 2.0, 1.0);
    }`,
  fragmentShader: `
    varying vec3 vColour;
    void main() { gl_FragColor = vec4(vColour, 1.0); }`,
});
const pathMaterial = new THREE.LineBasicMaterial({ color: 0xffffff });

let renderPending = false;
function requestRender() {
  if (renderPending) return;
  renderPending = true;
  requestAnimationFrame(() => {
    renderPending = false;
    renderer.render(scene, camera);
  });
}

function resize() {
  const width = window.innerWidth;
  const height = window.innerHeight;
  renderer.setSize(width, height, false);
  camera.aspect = width / Math.max(height, 1);
  camera.updateProjectionMatrix();
  requestRender();
}
window.addEventListener('resize', resize);
resize();

// Pixels of the view that differ from the background, drawn afresh: the browser test's check
// that the canvas shows something.
function litPixels() {
  renderer.render(scene, camera);
  const gl = renderer.getContext();
  const w = gl.drawingBufferWidth;
  const h = gl.drawingBufferHeight;
  const pixels = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  const bg = [26, 26, 31];
  let lit = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (Math.abs(pixels[i] - bg[0]) + Math.abs(pixels[i + 1] - bg[1]) +
        Math.abs(pixels[i + 2] - bg[2]) > 24) lit++;
  }
  return lit;
}

// ---- loading

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = false;
  document.body.dataset.state = 'error';
  document.body.dataset.busy = '0';
}

function progress(share, text) {
  const percent = Math.max(0, Math.min(100, share * 100));
  $('progress-bar').style.width = percent.toFixed(1) + '%';
  $('progress').setAttribute('aria-valuenow', percent.toFixed(0));
  $('progress-text').textContent = text;
}

const count = (n) => Number(n).toLocaleString('en-US');
function size(bytes) {
  const units = ['bytes', 'KB', 'MB', 'GB', 'TB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) { value /= 1000; unit++; }
  return (unit === 0 ? value : value.toFixed(1)) + ' ' + units[unit];
}

async function fetchChecked(url) {
  const response = await fetch(url, { cache: 'no-store' });
  if (!response.ok) {
    const reason = (await response.text()).trim();
    throw new Error(reason || `${response.status} ${response.statusText}`);
  }
  return response;
}

// The whole body into one buffer, reporting its share as it arrives.
async function download(url, expectedBytes, onShare) {
  const response = await fetchChecked(url);
  const length = Number(response.headers.get('Content-Length')) || expectedBytes;
  const buffer = new Uint8Array(length);
  const reader = response.body.getReader();
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (received + value.length > buffer.length) throw new Error('the answer is longer than announced');
    buffer.set(value, received);
    received += value.length;
    onShare(length ? received / length : 1);
  }
  if (received !== length) throw new Error(`the answer was cut off after ${received} of ${length} bytes`);
  return buffer.buffer;
}

function buildPoints(bytes) {
  const floats = new Float32Array(bytes);
  const total = floats.length / 4;
  let shown = 0;
  let minY = Infinity;
  let maxY = -Infinity;
  const box = new THREE.Box3();
  const p = new THREE.Vector3();
  for (let k = 0; k < total; k++) {
    const x = floats[4 * k];
    const y = floats[4 * k + 1];
    const z = floats[4 * k + 2];
    // Written so that a NaN fails.
    if (!(Math.abs(x) <= Bound && Math.abs(y) <= Bound && Math.abs(z) <= Bound)) continue;
    shown++;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    box.expandByPoint(p.set(x, y, z));
  }
  // One interleaved buffer as it came: the coordinates as floats, the colour bytes normalized.
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position',
    new THREE.InterleavedBufferAttribute(new THREE.InterleavedBuffer(floats, 4), 3, 0));
  geometry.setAttribute('rgba', new THREE.InterleavedBufferAttribute(
    new THREE.InterleavedBuffer(new Uint8Array(bytes), PointBytes), 4, 12, true));
  geometry.boundingBox = box;
  geometry.boundingSphere = box.isEmpty() ? new THREE.Sphere() : box.getBoundingSphere(new THREE.Sphere());
  const points = new THREE.Points(geometry, pointMaterial);
  points.frustumCulled = false;
  return { points, shown, minY, maxY, box };
}

function buildPath(bytes) {
  const positions = new Float32Array(bytes);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  const line = new THREE.Line(geometry, pathMaterial);
  line.frustumCulled = false;
  return { line, count: positions.length / 3 };
}

function fitCamera(box) {
  const centre = box.isEmpty() ? new THREE.Vector3() : box.getCenter(new THREE.Vector3());
  centre.z = -centre.z;  // the group's mirror
  const extent = box.isEmpty() ? 10 : Math.max(box.getSize(new THREE.Vector3()).length(), 1);
  const distance = extent / (2 * Math.tan(THREE.MathUtils.degToRad(camera.fov / 2)));
  controls.target.copy(centre);
  camera.position.copy(centre).add(new THREE.Vector3(0, 0.8, 0.6).normalize().multiplyScalar(distance));
  camera.near = Math.max(distance / 1000, 0.01);
  camera.far = distance * 20;
  camera.updateProjectionMatrix();
  controls.update();
}

function describeShown() {
  const info = state.info;
  $('run-points').textContent = `${count(info.records)} points`;
  $('run-size').textContent = size(info.bytes);
  const all = state.shown === info.records;
  $('run-shown').textContent = all
    ? `Showing all ${count(state.shown)} points`
    : `Showing ${count(state.shown)} of ${count(info.records)} points`;
  const more = $('more-points');
  more.hidden = state.taken >= info.records || state.budget >= info.maxBudget;
}

async function loadPoints() {
  const info = state.info;
  const expected = Math.ceil(info.records / Math.max(1, Math.ceil(info.records / (state.budget * 1e6))));
  document.body.dataset.busy = '1';
  const bytes = await download(
    `run/points?name=${encodeURIComponent(state.name)}&budget=${state.budget}`,
    expected * PointBytes,
    (share) => progress(share * 0.95, `Loading points… ${(share * 100).toFixed(0)} %`));
  state.marks.downloaded = state.marks.downloaded ?? performance.now();
  if (state.points) {
    run.remove(state.points);
    state.points.geometry.dispose();
  }
  const built = buildPoints(bytes);
  state.points = built.points;
  state.shown = built.shown;
  state.taken = bytes.byteLength / PointBytes;
  state.minY = built.minY;
  state.maxY = built.maxY;
  pointMaterial.uniforms.minAxis.value = built.shown ? built.minY : 0;
  pointMaterial.uniforms.maxAxis.value = built.shown ? built.maxY : 1;
  run.add(state.points);
  return built.box;
}

async function loadPath() {
  if (!state.info.pathRecords) return;
  try {
    const bytes = await download(`run/path?name=${encodeURIComponent(state.name)}`,
      state.info.pathRecords * PathBytes,
      (share) => progress(0.95 + share * 0.05, 'Loading the path…'));
    const built = buildPath(bytes);
    state.path = built.line;
    state.pathCount = built.count;
    state.path.visible = $('show-path').checked;
    run.add(state.path);
  } catch (error) {
    // A run without its path is still shown, as the app's review does.
    console.warn('path not loaded:', error.message);
  }
}

function firstPicture() {
  renderer.render(scene, camera);
  state.marks.rendered = performance.now();
  // The frame after this one is on screen.
  requestAnimationFrame(() => {
    if (state.firstPictureMs === null) state.firstPictureMs = performance.now();
    document.body.dataset.state = 'ready';
    document.body.dataset.busy = '0';
  });
}

async function start() {
  state.marks.script = performance.now();
  const params = new URLSearchParams(location.search);
  const load = params.get('load') || '';
  if (!load.startsWith('data/') || load.length <= 5) {
    showMessage('No run named: open this page as /viewer/?load=data/NAME');
    return;
  }
  state.name = load.slice(5);
  $('run-name').textContent = state.name;
  document.title = `${state.name} — Tervalo`;
  const mode = Modes.indexOf(params.get('mode') || '');
  if (mode >= 0) setMode(mode); else setMode(state.mode);
  try {
    progress(0, 'Asking for the run…');
    const info = await (await fetchChecked(`run/info?name=${encodeURIComponent(state.name)}`)).json();
    state.info = info;
    state.marks.info = performance.now();
    state.budget = info.budget;
    $('run-points').textContent = `${count(info.records)} points`;
    $('run-size').textContent = size(info.bytes);
    const box = await loadPoints();
    state.marks.points = performance.now();
    await loadPath();
    state.marks.path = performance.now();
    describeShown();
    fitCamera(box);
    firstPicture();
  } catch (error) {
    showMessage(`The run ${state.name} could not be loaded: ${error.message}`);
  }
}

// ---- controls

function setMode(mode) {
  state.mode = mode;
  pointMaterial.uniforms.mode.value = mode;
  for (const button of document.querySelectorAll('[data-mode]')) {
    button.setAttribute('aria-pressed', String(Number(button.dataset.mode) === mode));
  }
  requestRender();
}
for (const button of document.querySelectorAll('[data-mode]')) {
  button.addEventListener('click', () => setMode(Number(button.dataset.mode)));
}
$('point-size').addEventListener('input', (event) => {
  state.pointSize = Number(event.target.value);
  $('point-size-value').textContent = String(state.pointSize);
  pointMaterial.uniforms.pointSize.value = state.pointSize * renderer.getPixelRatio();
  requestRender();
});
$('show-path').addEventListener('change', (event) => {
  if (state.path) state.path.visible = event.target.checked;
  requestRender();
});
$('reset-camera').addEventListener('click', () => {
  if (state.points) fitCamera(state.points.geometry.boundingBox);
  requestRender();
});
$('more-points').addEventListener('click', async () => {
  const more = $('more-points');
  more.disabled = true;
  state.budget = Math.min(state.budget * 4, state.info.maxBudget);
  try {
    await loadPoints();
    describeShown();
  } catch (error) {
    console.warn('more points not loaded:', error.message);
  }
  more.disabled = false;
  document.body.dataset.busy = '0';
  requestRender();
});

start();
