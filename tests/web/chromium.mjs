// Headless Chromium as the page's tests and helpers start it, and the
// errors of a page's own scripts gathered the one way they all read them.
import puppeteer from 'puppeteer-core';

// CHROMIUM names the browser (default /usr/bin/chromium). Chromium refuses
// to start as root with its sandbox. `extraArgs` for what one test needs
// more (a timer never slowed in a tab behind another, say).
export function launchChromium(userDataDir, extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}

// Every uncaught error of the page's scripts and every error they log, but
// a resource that failed to load (the test asks for those itself), pushed
// onto `problems`.
export function gatherProblems(page, problems) {
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push(m.text());
  });
}
