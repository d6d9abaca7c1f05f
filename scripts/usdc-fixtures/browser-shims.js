// Preloaded into the main thread and every worker thread: the browser globals the WebAssembly
// build of the reference USD library asks for when it starts, answered from the local disk.
'use strict';
const fs = require('fs');
const path = require('path');

const external = path.dirname(require.resolve('three-usdz-loader/external/emHdBindings.js'));

// Without fetch the module reads its .wasm through the file system instead of a URL.
global.fetch = undefined;
global.location = { pathname: '/', href: '/' };
global.XMLHttpRequest = class {
  open(method, url) {
    this.url = url;
  }
  send() {
    const bytes = fs.readFileSync(path.resolve(external, this.url));
    this.status = 200;
    this.response = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    setImmediate(() => this.onload && this.onload({}));
  }
};
