// Runs the Khronos glTF validator on one .glb or .gltf (with its .bin) and prints the issues
// as JSON. Usage: node validate-gltf.cjs VALIDATOR_MODULE_DIR FILE. Exit 0: no errors.
const fs = require('fs');
const path = require('path');
const validator = require(process.argv[2]);
const file = process.argv[3];

const readResource = (uri) =>
    new Promise((resolve, reject) => {
        fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, data) =>
            err ? reject(err.toString()) : resolve(new Uint8Array(data)));
    });

validator
    .validateBytes(new Uint8Array(fs.readFileSync(file)),
                   {uri: path.basename(file), externalResourceFunction: readResource, maxIssues: 50})
    .then((report) => {
        console.log(JSON.stringify(report.issues));
        process.exit(report.issues.numErrors > 0 ? 1 : 0);
    })
    .catch((error) => {
        console.error(String(error));
        process.exit(2);
    });
