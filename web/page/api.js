// The server's API as the page uses it: JSON in and out, the token in the
// cookie the first load left, and the event stream.

export async function api(method, path, body) {
  const init = { method, headers: {}, credentials: 'same-origin' };
  if (body !== undefined) {
    init.headers['Content-Type'] = typeof body === 'string' ? 'text/plain' : 'application/json';
    init.body = typeof body === 'string' ? body : JSON.stringify(body);
  }
  const response = await fetch(path, init);
  const text = await response.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch { data = { error: text }; }
  if (!response.ok) {
    const error = new Error(data?.error || `${response.status}`);
    error.status = response.status;
    error.data = data;
    throw error;
  }
  return data;
}

export const enc = encodeURIComponent;

// handlers: {armed, captured, sending, stopped, cancelled, error}
export function follow(handlers) {
  const source = new EventSource('/api/events');
  for (const [type, handler] of Object.entries(handlers))
    source.addEventListener(type, (e) => handler(JSON.parse(e.data), e));
  return source;
}
