// Validates one .glb with the Khronos glTF validator and prints its counts, one per line:
//   errors N / warnings N / infos N / hints N
// then each error and warning as "<severity> <code> <pointer>: <message>".
// Usage: node validate.mjs FILE. Exit status 0 when it could validate, 2 otherwise.
import { readFile } from 'node:fs/promises';
import validator from 'gltf-validator';

const path = process.argv[2];
try {
    const bytes = await readFile(path);
    const report = await validator.validateBytes(new Uint8Array(bytes), { maxIssues: 0 });
    const issues = report.issues;
    console.log(`errors ${issues.numErrors}`);
    console.log(`warnings ${issues.numWarnings}`);
    console.log(`infos ${issues.numInfos}`);
    console.log(`hints ${issues.numHints}`);
    const names = ['error', 'warning', 'info', 'hint'];
    for (const message of issues.messages) {
        if (message.severity <= 1) {
            console.log(`${names[message.severity]} ${message.code} ${message.pointer ?? ''}: ${message.message}`);
        }
    }
} catch (error) {
    console.log(`cannot validate ${path}: ${error}`);
    process.exit(2);
}
