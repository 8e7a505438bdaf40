// The store page. Orvane calls connectSocket(port, token, catalogue) after
// every load; the page then talks to the program's bridge (docs/store-bridge.md)
// and lists what the catalogue offers. Everything that comes from the
// catalogue or the bridge is shown as text, never parsed as markup.
'use strict';

const StoreLimits = Object.freeze({
    catalogueBytes: 1024 * 1024,
    catalogueItems: 500,
    catalogueMs: 15000,
    logEntries: 200,
    tokenLength: 128,
    downloadBytes: 512 * 1024 * 1024,
    downloadPartBytes: 8 * 1024 * 1024,
    downloadIdleMs: 60000,
    downloadsAtOnce: 4,
    downloadFrameMs: 5 * 60 * 1000,
});

// One entry per store section: its module name on the bridge and the
// requests its two buttons send.
const StoreSections = Object.freeze([
    {
        module: 'plugins', listId: 'plugins',
        add: { event: 'requestInstallPlugin', label: 'Install', waiting: 'Asking to install…' },
        remove: { event: 'requestUninstallPlugin', label: 'Uninstall', waiting: 'Asking to uninstall…' },
    },
    {
        module: 'icons', listId: 'icons',
        add: { event: 'requestInstallIconPack', label: 'Install', waiting: 'Asking to install…' },
        remove: { event: 'requestUninstallIconPack', label: 'Uninstall', waiting: 'Asking to uninstall…' },
    },
    {
        module: 'sounds', listId: 'sounds',
        add: { event: 'requestDownloadAudio', label: 'Download', waiting: 'Asking to download…' },
        remove: { event: 'requestDeleteAudio', label: 'Delete', waiting: 'Asking to delete…' },
    },
]);

// What each answer of the program means for the item it names.
// `downloadWhen`: whether the page now downloads the item's file itself;
// `installed`: what the item is marked as (a download marks it once done);
// `outcome`: how a confirmed install ended, with the reason of a failure.
const StoreReplies = Object.freeze({
    confirmInstallPlugin: { text: 'Install confirmed: downloading', downloadWhen: p => p.needToDownload === true,
                            otherwise: 'Installed: it was already on this computer', installed: true },
    cancelInstallPlugin: { text: 'Install cancelled' },
    confirmUninstallPlugin: { text: 'Uninstall confirmed', installed: false },
    cancelUninstallPlugin: { text: 'Uninstall cancelled' },
    uninstall: { text: 'Uninstalled', installed: false },
    confirmInstallIconPack: { text: 'Install confirmed: downloading', downloadWhen: () => true, installed: true },
    cancelInstallIconPack: { text: 'Install cancelled' },
    confirmUninstallIconPack: { text: 'Uninstall confirmed', installed: false },
    cancelUninstallIconPack: { text: 'Uninstall cancelled' },
    confirmDownloadAudio: { text: 'Download confirmed: downloading', downloadWhen: () => true, installed: true },
    cancelDownloadAudio: { text: 'Download cancelled' },
    confirmDeleteAudio: { text: 'Delete confirmed', installed: false },
    cancelDeleteAudio: { text: 'Delete cancelled' },
    installed: { text: 'Installed', installed: true, outcome: true },
    installFailed: { text: 'Not installed', outcome: true },
});

const store = {
    socket: null,
    port: '',
    token: '',
    catalogueUrl: null,
    catalogueAbort: null,
    downloads: 0,
    items: new Map(),        // module -> [item]
    installed: new Map(),    // module -> [cache record]
    pending: new Map(),      // module + '\n' + title -> item awaiting an answer
};

function byId(id) {
    return document.getElementById(id);
}

function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className)
        node.className = className;
    if (text !== undefined)
        node.textContent = String(text);
    return node;
}

function log(text) {
    const list = byId('log');
    const entry = element('li', '', text);
    list.insertBefore(entry, list.firstChild);
    while (list.childElementCount > StoreLimits.logEntries)
        list.removeChild(list.lastChild);
}

// ---- addresses ------------------------------------------------------------

function webAddress(text) {
    if (typeof text !== 'string')
        return null;
    try {
        const url = new URL(text.trim());
        return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
    } catch (error) {
        return null;
    }
}

// The name the program expects the download under: the last part of the
// decoded path, as Qt's QFileInfo(QUrl(url).path()).fileName() reads it.
function downloadName(url) {
    let path = url.pathname;
    try {
        path = decodeURIComponent(path);
    } catch (error) {
        // a stray "%" stays as it is
    }
    return path.split('/').pop();
}

// The name without its last extension: the folder an archive unpacks to.
function baseName(fileName) {
    const dot = fileName.lastIndexOf('.');
    return dot > 0 ? fileName.slice(0, dot) : fileName;
}

// ---- the bridge -------------------------------------------------------------

function send(module, event, payload) {
    if (!store.socket || store.socket.readyState !== WebSocket.OPEN) {
        log('Not connected: ' + event + ' was not sent');
        return false;
    }
    store.socket.send(JSON.stringify({
        orvaneStoreModule: module,
        orvaneStoreEvent: event,
        payload: payload || {},
    }));
    log('Sent ' + event + (payload && payload.title ? ' "' + payload.title + '"' : ''));
    return true;
}

function setConnected(connected, text) {
    byId('connection').textContent = text;
    byId('connection').classList.toggle('online', connected);
    for (const button of document.querySelectorAll('button'))
        button.disabled = !connected;
}

function openBridge(port, token) {
    if (store.socket)
        store.socket.close();
    store.port = port;
    store.token = token;
    const socket = new WebSocket('ws://127.0.0.1:' + port);
    store.socket = socket;
    setConnected(false, 'Connecting…');
    socket.addEventListener('open', () => {
        if (socket !== store.socket)
            return;
        setConnected(true, 'Connected');
        send('plugins', 'registerIndex', { token: token });
    });
    socket.addEventListener('message', event => {
        if (socket === store.socket)
            receive(event.data);
    });
    socket.addEventListener('close', event => {
        if (socket !== store.socket)
            return;
        store.socket = null;
        const why = event.reason ? ' (' + event.reason + ')' : '';
        setConnected(false, 'Not connected: Orvane closed the connection' + why);
        log('Connection closed' + why);
    });
}

function receive(data) {
    let message;
    try {
        message = JSON.parse(data);
    } catch (error) {
        log('Ignored a message that is not JSON');
        return;
    }
    if (!message || typeof message !== 'object' || Array.isArray(message))
        return;
    const module = typeof message.orvaneStoreModule === 'string' ? message.orvaneStoreModule : '';
    const event = typeof message.orvaneStoreEvent === 'string' ? message.orvaneStoreEvent : '';
    const payload = message.payload && typeof message.payload === 'object' ? message.payload : {};
    if (event === 'hello') {
        log('Received hello');
        showGreeting(payload);
        return;
    }
    if (Object.prototype.hasOwnProperty.call(StoreReplies, event)) {
        answer(module, event, payload);
        return;
    }
    log('Ignored ' + (event || 'a message without an event'));
}

// ---- the greeting and the store cache ---------------------------------------

const GreetingFields = Object.freeze([
    ['device', 'Device'],
    ['language', 'Language'],
    ['defaultDisplay', 'Opened for'],
    ['platform', 'Platform'],
    ['platformVersion', 'Platform version'],
    ['version', 'Orvane version'],
    ['softwareUUID', 'Edition'],
    ['discoverCustomParameter', 'Store parameter'],
]);

function showGreeting(payload) {
    const list = byId('greeting');
    list.replaceChildren();
    for (const [key, label] of GreetingFields) {
        const value = payload[key];
        if (typeof value !== 'string')
            continue;
        list.append(element('dt', '', label), element('dd', '', value));
        list.lastChild.dataset.field = key;
    }
    readStoreCache(payload.orvaneStoreCacheData);
}

// The store cache's install records, by module ("plugins", "icons",
// "sounds", "music"); a record without "operation" counts as installed.
function readStoreCache(text) {
    store.installed.clear();
    let cache = null;
    if (typeof text === 'string' && text !== '') {
        try {
            cache = JSON.parse(text);
        } catch (error) {
            log('The store cache could not be read');
        }
    }
    if (cache && typeof cache === 'object' && !Array.isArray(cache)) {
        for (const module of ['plugins', 'icons', 'sounds', 'music']) {
            const records = Array.isArray(cache[module]) ? cache[module] : [];
            store.installed.set(module, records.filter(record =>
                record && typeof record === 'object' && record.operation !== 'uninstall'));
        }
    }
    showInstalled();
    markInstalledItems();
}

function showInstalled() {
    const list = byId('installed');
    list.replaceChildren();
    for (const [module, records] of store.installed) {
        for (const record of records) {
            const name = typeof record.title === 'string' && record.title !== ''
                ? record.title : String(record.fileName || '');
            const entry = element('li', '', name);
            entry.dataset.module = module;
            entry.append(element('span', 'module', module));
            list.append(entry);
        }
    }
    if (!list.firstChild)
        list.append(element('li', 'empty', 'Nothing installed from the store'));
}

function isInstalled(item) {
    const records = store.installed.get(item.module) || [];
    return records.some(record =>
        (item.title !== '' && record.title === item.title)
        || record.fileName === item.fileName || record.fileName === baseName(item.fileName));
}

function markInstalled(item, installed) {
    item.node.classList.toggle('installed', installed);
}

function markInstalledItems() {
    for (const items of store.items.values()) {
        for (const item of items)
            markInstalled(item, isInstalled(item));
    }
}

// ---- the catalogue ------------------------------------------------------------

function catalogueError(text) {
    const status = byId('catalogueStatus');
    status.textContent = text;
    status.classList.add('error');
    log(text);
}

// The body as text, or an error once it passes the size limit.
async function readBounded(response, limit) {
    const declared = Number(response.headers.get('Content-Length'));
    const tooLarge = () => new Error('the catalogue is larger than ' + (limit >> 20) + ' MiB');
    if (declared > limit)
        throw tooLarge();
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done)
            break;
        size += value.byteLength;
        if (size > limit) {
            reader.cancel();
            throw tooLarge();
        }
        chunks.push(value);
    }
    return new TextDecoder().decode(await new Blob(chunks).arrayBuffer());
}

async function loadCatalogue(address) {
    if (store.catalogueAbort)
        store.catalogueAbort.abort();
    store.catalogueUrl = address;
    clearItems();
    const status = byId('catalogueStatus');
    status.classList.remove('error');
    if (address === '') {
        status.textContent = 'No catalogue address is set.';
        return;
    }
    const url = webAddress(address);
    if (!url) {
        catalogueError('Catalogue not loaded: the address is not an http or https address');
        return;
    }
    status.textContent = 'Loading the catalogue…';
    const abort = new AbortController();
    store.catalogueAbort = abort;
    const timer = setTimeout(() => abort.abort(), StoreLimits.catalogueMs);
    try {
        const response = await fetch(url.href, { signal: abort.signal, cache: 'no-store', credentials: 'omit' });
        if (!response.ok)
            throw new Error('the server answered ' + response.status);
        const catalogue = parseCatalogue(await readBounded(response, StoreLimits.catalogueBytes));
        if (abort !== store.catalogueAbort)
            return;
        showCatalogue(catalogue);
    } catch (error) {
        if (abort === store.catalogueAbort)
            catalogueError('Catalogue not loaded: ' + (abort.signal.aborted ? 'no answer in time' : error.message));
    } finally {
        clearTimeout(timer);
        if (abort === store.catalogueAbort)
            store.catalogueAbort = null;
    }
}

function catalogueItem(module, entry) {
    if (!entry || typeof entry !== 'object' || typeof entry.title !== 'string')
        return null;
    const url = webAddress(entry.url);
    if (!url || downloadName(url) === '')
        return null;
    return {
        module: module,
        title: entry.title,
        url: url.href,
        fileName: downloadName(url),
        description: typeof entry.description === 'string' ? entry.description : '',
        homepage: webAddress(entry.homepage),
    };
}

function parseCatalogue(text) {
    let data;
    try {
        data = JSON.parse(text);
    } catch (error) {
        throw new Error('it is not JSON');
    }
    if (!data || typeof data !== 'object' || Array.isArray(data))
        throw new Error('it is not a JSON object');
    const lists = StoreSections.map(section => Array.isArray(data[section.module]) ? data[section.module] : []);
    const count = lists.reduce((sum, list) => sum + list.length, 0);
    if (count > StoreLimits.catalogueItems)
        throw new Error('it lists more than ' + StoreLimits.catalogueItems + ' items');
    const catalogue = { skipped: 0, links: [] };
    StoreSections.forEach((section, index) => {
        const items = lists[index].map(entry => catalogueItem(section.module, entry));
        catalogue.skipped += items.filter(item => !item).length;
        catalogue[section.module] = items.filter(item => item);
    });
    if (Array.isArray(data.links)) {
        catalogue.links = data.links.slice(0, 20)
            .filter(link => link && typeof link.title === 'string' && webAddress(link.url))
            .map(link => ({ title: link.title, url: webAddress(link.url).href }));
    }
    return catalogue;
}

function clearItems() {
    store.items.clear();
    store.pending.clear();
    for (const section of StoreSections)
        byId(section.listId).replaceChildren();
    byId('links').replaceChildren();
}

function showCatalogue(catalogue) {
    let total = 0;
    for (const section of StoreSections) {
        const items = catalogue[section.module];
        const list = byId(section.listId);
        items.forEach((item, index) => list.append(itemNode(section, item, index)));
        store.items.set(section.module, items);
        total += items.length;
    }
    for (const link of catalogue.links) {
        const entry = element('li');
        entry.append(webLink(link.title, link.url));
        byId('links').append(entry);
    }
    const status = byId('catalogueStatus');
    status.textContent = 'Catalogue loaded: ' + total + ' items'
        + (catalogue.skipped ? ' (' + catalogue.skipped + ' unusable '
            + (catalogue.skipped === 1 ? 'entry' : 'entries') + ' left out)' : '');
    markInstalledItems();
    setConnected(Boolean(store.socket && store.socket.readyState === WebSocket.OPEN),
                 byId('connection').textContent);
}

// A link that asks Orvane to open the address in the system's browser; the
// store page itself never leaves.
function webLink(text, url) {
    const link = element('a', 'web', text);
    link.href = url;
    link.addEventListener('click', event => {
        event.preventDefault();
        send('plugins', 'openUrl', { url: url });
    });
    return link;
}

function itemNode(section, item, index) {
    const node = element('li', 'item');
    node.id = section.module + '-' + index;
    node.dataset.module = section.module;
    node.append(element('span', 'title', item.title));
    if (item.description)
        node.append(element('p', 'description', item.description));
    if (item.homepage)
        node.append(webLink('More about it', item.homepage.href));
    const buttons = element('div', 'buttons');
    for (const kind of [section.add, section.remove]) {
        const button = element('button', kind === section.add ? 'add' : 'remove', kind.label);
        button.type = 'button';
        button.addEventListener('click', () => request(item, kind));
        buttons.append(button);
    }
    node.append(buttons, element('p', 'status', ''));
    item.node = node;
    return node;
}

// ---- requests and answers ---------------------------------------------------

function itemStatus(item, text, failed) {
    const status = item.node.querySelector('.status');
    status.textContent = text;
    status.classList.toggle('failed', failed === true);
}

function request(item, kind) {
    if (send(item.module, kind.event, { url: item.url, title: item.title })) {
        store.pending.set(item.module + '\n' + item.title, item);
        itemStatus(item, kind.waiting);
    }
}

// The first item of that title in the module's list (or in any list, for
// the notices Orvane sends on its own).
function listedItem(module, title) {
    const lists = store.items.has(module) ? [store.items.get(module)] : Array.from(store.items.values());
    for (const items of lists) {
        const item = items.find(candidate => candidate.title === title);
        if (item)
            return item;
    }
    return null;
}

// The item an answer is about: the one this page asked about, else the
// listed one.
function answeredItem(module, title) {
    const key = module + '\n' + title;
    const asked = store.pending.get(key);
    if (asked) {
        store.pending.delete(key);
        return { item: asked, asked: true };
    }
    return { item: listedItem(module, title), asked: false };
}

// The end of a confirmed install. It answers no question of the page, so a
// question asked meanwhile about the same item stays open.
function showOutcome(module, title, reply, payload) {
    // The installed list follows the store cache sent along.
    const cache = payload.orvaneStoreCacheData;
    if (typeof cache === 'string' && cache !== '')
        readStoreCache(cache);
    const item = listedItem(module, title);
    if (!item)
        return;
    const reason = typeof payload.reason === 'string' ? payload.reason : '';
    itemStatus(item, reason ? reply.text + ': ' + reason : reply.text, !reply.installed);
    if (reply.installed !== undefined)
        markInstalled(item, reply.installed);
}

function answer(module, event, payload) {
    const reply = StoreReplies[event];
    const title = typeof payload.title === 'string' ? payload.title : '';
    const reason = typeof payload.reason === 'string' && payload.reason !== '' ? ': ' + payload.reason : '';
    log('Received ' + event + ' "' + title + '"' + reason);
    if (reply.outcome) {
        showOutcome(module, title, reply, payload);
        return;
    }
    const { item, asked } = answeredItem(module, title);
    if (!item)
        return;
    // Only a download this page asked for starts here.
    if (reply.downloadWhen && asked && reply.downloadWhen(payload)) {
        itemStatus(item, reply.text + ' ' + item.fileName);
        startDownload(item);
        return;
    }
    itemStatus(item, reply.downloadWhen && asked && reply.otherwise ? reply.otherwise : reply.text);
    if (reply.installed !== undefined)
        markInstalled(item, reply.installed);
}

// Orvane sorts a download by its file name, so every file is saved under the
// last part of its address. A link to another server is followed as a
// navigation, not saved under the name the page gives it; followed in the
// store page itself, an error page or a file the view can show (a sound)
// would take the store page's place.
function startDownload(item) {
    log('Downloading ' + item.fileName);
    if (item.module === 'sounds')
        saveFetched(item);
    else
        openInFrame(item);
}

// An archive: opened straight from its address, which Orvane checks, in a
// hidden frame of its own. The view saves an archive rather than showing it;
// an error page stays in the frame.
function openInFrame(item) {
    const frames = byId('downloads');
    if (frames.childElementCount >= StoreLimits.downloadsAtOnce) {
        itemStatus(item, 'Not downloaded: too many downloads at once, try again shortly');
        return;
    }
    const frame = element('iframe');
    frame.title = item.fileName;
    frame.src = item.url;
    // A download leaves the frame empty: whatever loads in it came instead
    // of the archive, an error page most likely.
    frame.addEventListener('load', () => {
        itemStatus(item, 'Not installed: the server sent a page instead of the archive', true);
        log('Download of ' + item.fileName + ' failed: the server sent a page instead');
        frame.remove();
    });
    frames.append(frame);
    // By then the download has long begun, or the server has not answered.
    setTimeout(() => frame.remove(), StoreLimits.downloadFrameMs);
}

// A sound: the view would play it, so the page fetches it and hands it over
// as a file of its own.
async function saveFetched(item) {
    if (store.downloads >= StoreLimits.downloadsAtOnce) {
        itemStatus(item, 'Not downloaded: too many downloads at once, try again shortly');
        return;
    }
    ++store.downloads;
    try {
        const blob = await fetchFile(item.url);
        saveAs(blob, item.fileName);
        itemStatus(item, 'Downloaded ' + item.fileName);
        markInstalled(item, true);
        log('Downloaded ' + item.fileName);
    } catch (error) {
        itemStatus(item, 'Download failed: ' + error.message);
        log('Download of ' + item.fileName + ' failed: ' + error.message);
    } finally {
        --store.downloads;
    }
}

// The file as a Blob; gathered in parts so that a large file need not sit in
// the script's memory at once. Given up past the size limit, or when no data
// arrives for a while.
async function fetchFile(address) {
    const abort = new AbortController();
    let idle = setTimeout(() => abort.abort(), StoreLimits.downloadIdleMs);
    const tooLarge = () => new Error('the file is larger than ' + (StoreLimits.downloadBytes >> 20) + ' MiB');
    try {
        const response = await fetch(address, { signal: abort.signal, cache: 'no-store', credentials: 'omit' });
        if (!response.ok)
            throw new Error('the server answered ' + response.status);
        if (Number(response.headers.get('Content-Length')) > StoreLimits.downloadBytes)
            throw tooLarge();
        const reader = response.body.getReader();
        let blob = new Blob([]);
        let parts = [];
        let partBytes = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done)
                break;
            clearTimeout(idle);
            idle = setTimeout(() => abort.abort(), StoreLimits.downloadIdleMs);
            if (blob.size + partBytes + value.byteLength > StoreLimits.downloadBytes) {
                reader.cancel();
                throw tooLarge();
            }
            parts.push(value);
            partBytes += value.byteLength;
            if (partBytes >= StoreLimits.downloadPartBytes) {
                blob = new Blob([blob, ...parts]);
                parts = [];
                partBytes = 0;
            }
        }
        return new Blob([blob, ...parts], { type: 'application/octet-stream' });
    } catch (error) {
        throw abort.signal.aborted ? new Error('no data arrived for a minute') : error;
    } finally {
        clearTimeout(idle);
    }
}

function saveAs(blob, fileName) {
    const address = URL.createObjectURL(blob);
    const link = element('a');
    link.href = address;
    link.download = fileName;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    // The web view has taken the file once its download has started.
    setTimeout(() => URL.revokeObjectURL(address), 60000);
}

// ---- entry point ------------------------------------------------------------

// Called by Orvane after every load of the page: the bridge's port, this
// run's token and the catalogue address, all strings.
function connectSocket(port, token, catalogue) {
    port = String(port);
    token = String(token === undefined ? '' : token);
    catalogue = String(catalogue === undefined ? '' : catalogue).trim();
    const number = Number(port);
    if (!/^[0-9]{1,5}$/.test(port) || number < 1 || number > 65535) {
        setConnected(false, 'Not connected: Orvane gave no usable port');
        return;
    }
    if (token === '' || token.length > StoreLimits.tokenLength) {
        setConnected(false, 'Not connected: Orvane gave no usable token');
        return;
    }
    const open = store.socket && store.socket.readyState <= WebSocket.OPEN;
    if (!open || port !== store.port || token !== store.token)
        openBridge(port, token);
    if (catalogue !== store.catalogueUrl)
        loadCatalogue(catalogue);
}

window.connectSocket = connectSocket;

document.addEventListener('DOMContentLoaded', () => {
    byId('showOrvane').addEventListener('click', () => send('plugins', 'showOrvane'));
    byId('openLibrary').addEventListener('click', () => send('sounds', 'openLibrary'));
    showInstalled();
});
