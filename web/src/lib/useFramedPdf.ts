// A stored attachment for a frame. The upload folder answers only with the session, which a
// frame would not send: the document is fetched and framed from memory, and one that cannot be
// had (or a path outside the upload folder) is 'missing' instead of an empty frame.
import { useEffect, useState } from 'react';
import { fetchBlobUrl } from './authorizedResources';
import { API_CONFIG } from './baseUrl';
import { pdfFrameUrl } from './pdfFrame';
import { authHeaders } from './reportRequests';

export type FramedPdf = { url: string; src: string } | 'missing' | null;

/** `shown` is null while the document loads. */
export function useFramedPdf(path: string): { shown: FramedPdf; src: string | null } {
  const src = pdfFrameUrl(path, API_CONFIG.BASE_URL);
  const [shown, setShown] = useState<FramedPdf>(null);

  useEffect(() => {
    setShown(null);
    if (!src) {
      setShown('missing');
      return;
    }
    let live = true;
    let made = '';
    fetchBlobUrl(src, { headers: authHeaders() })
      .then((url) => {
        made = url;
        if (live) setShown({ url, src });
        else URL.revokeObjectURL(url);
      })
      .catch(() => {
        if (live) setShown('missing');
      });
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [src]);

  return { shown, src };
}
