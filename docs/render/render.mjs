// Renders terrain.glb (or the file named by ?glb=...) once at 1200 x 700 and puts the picture
// into #result as a PNG data URL, or "error: ..." if anything fails. render-terrain reads it
// back from the page's DOM; in an ordinary browser the canvas shows the same picture.
import * as THREE from 'three';

import {GLTFLoader} from './node_modules/three/examples/jsm/loaders/GLTFLoader.js';

const width = 1200;
const height = 700;
const result = document.getElementById('result');

function report(text) {
    result.textContent = text;
    document.title = text.startsWith('error') ? 'error' : 'rendered';
}

window.addEventListener('error', (event) => report('error: ' + event.message));
window.addEventListener('unhandledrejection', (event) => report('error: ' + event.reason));

const renderer = new THREE.WebGLRenderer({antialias: true, preserveDrawingBuffer: true});
renderer.setPixelRatio(1);
renderer.setSize(width, height);
renderer.outputColorSpace = THREE.SRGBColorSpace;
document.body.insertBefore(renderer.domElement, result);

const scene = new THREE.Scene();
scene.background = new THREE.Color(0xb9d3ea);

// The map's north is -Z. The sun stands in the west-south-west (-X, a little +Z), about 45 degrees
// high, so that the eastern slopes are shaded. With the hemisphere light, flat ground receives a
// little under pi, which shows a material's base colour nearly as it is and leaves white snow
// room to show the slopes that face the sun.
const sun = new THREE.DirectionalLight(0xfff6e8, 2.4);
const towardsSun = new THREE.Vector3(-1.0, 1.1, 0.4).normalize();
scene.add(sun);
scene.add(new THREE.HemisphereLight(0xe4edff, 0x6b5a45, 1.2));

const glb = new URLSearchParams(location.search).get('glb') || 'terrain.glb';
const gltf = await new GLTFLoader().loadAsync(glb);
scene.add(gltf.scene);
scene.add(sun.target);

// Look at the middle of the terrain's box from the south-west, 35 degrees above the horizon, and
// move back until every point of the terrain is in view.
const box = new THREE.Box3().setFromObject(gltf.scene);
if (box.isEmpty()) throw new Error(glb + ' holds no triangles');
const centre = box.getCenter(new THREE.Vector3());
sun.target.position.copy(centre);
sun.position.copy(centre).add(towardsSun);
const elevation = THREE.MathUtils.degToRad(35);
const toCamera = new THREE.Vector3(
    -Math.cos(elevation) / Math.SQRT2, Math.sin(elevation), Math.cos(elevation) / Math.SQRT2);
const forward = toCamera.clone().negate();
const right = new THREE.Vector3().crossVectors(forward, new THREE.Vector3(0, 1, 0)).normalize();
const up = new THREE.Vector3().crossVectors(right, forward);

const camera = new THREE.PerspectiveCamera(30, width / height, 1, 1);
const tanV = Math.tan(THREE.MathUtils.degToRad(camera.fov / 2));
const tanH = tanV * camera.aspect;
const points = [];
gltf.scene.updateMatrixWorld(true);
gltf.scene.traverse((object) => {
    if (!object.isMesh) return;
    const positions = object.geometry.attributes.position;
    for (let i = 0; i < positions.count; ++i)
        points.push(new THREE.Vector3().fromBufferAttribute(positions, i).applyMatrix4(object.matrixWorld));
});
let distance = 0;
for (const p of points) {
    const q = p.clone().sub(centre);
    const depth = q.dot(forward);
    distance = Math.max(distance, Math.abs(q.dot(right)) / tanH - depth, Math.abs(q.dot(up)) / tanV - depth);
}
const size = box.getSize(new THREE.Vector3()).length();
camera.near = Math.max(distance - size, distance / 100);
camera.far = distance + size;
camera.position.copy(centre).addScaledVector(toCamera, distance);
camera.lookAt(centre);
camera.updateProjectionMatrix();
camera.updateMatrixWorld(true);

// Seen in perspective, the near corner lies further from the middle of the picture than the far one:
// keep the view but show only the part of it that holds the terrain, with a small margin.
let left = Infinity, top = Infinity, rightEdge = -Infinity, bottom = -Infinity;
for (const p of points) {
    const ndc = p.clone().project(camera);
    const x = (ndc.x + 1) / 2 * width;
    const y = (1 - ndc.y) / 2 * height;
    left = Math.min(left, x);
    rightEdge = Math.max(rightEdge, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
}
const viewWidth = Math.max(rightEdge - left, (bottom - top) * camera.aspect) * 1.06;
const viewHeight = viewWidth / camera.aspect;
camera.setViewOffset(
    width, height, (left + rightEdge - viewWidth) / 2, (top + bottom - viewHeight) / 2, viewWidth,
    viewHeight);

renderer.render(scene, camera);
report(renderer.domElement.toDataURL('image/png'));
