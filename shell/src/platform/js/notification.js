// Pages get a Notification that forwards title and body to the shell.
(function () {
  const send = (title, options) =>
    window.__ORVIK__.invoke('plugin:notification|notify', {
      options: { title: String(title), body: options && options.body != null ? String(options.body) : undefined },
    }).catch(() => {});
  class ShellNotification extends EventTarget {
    constructor(title, options) {
      super();
      this.title = String(title);
      this.body = options && options.body != null ? String(options.body) : '';
      this.onclick = null;
      this.onclose = null;
      this.onerror = null;
      this.onshow = null;
      send(title, options);
    }
    close() {}
    static get permission() { return 'granted'; }
    static requestPermission(callback) {
      if (typeof callback === 'function') callback('granted');
      return Promise.resolve('granted');
    }
  }
  Object.defineProperty(window, 'Notification', { value: ShellNotification, configurable: true, writable: true });
})();
