// Lower-case hexadecimal SHA-1 of the text's UTF-8 bytes: the digest the server stores for a
// password. Needs a secure context (the window's scheme, localhost or https) for Web Crypto.
export async function sha1Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-1', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}
