import '@testing-library/jest-dom/vitest';

// The auth store finishes its start-up on a timer; a file that ends sooner would have that timer
// fire after jsdom is gone. Each file waits for it (the import is the file's own instance).
afterAll(async () => {
  const { authStoreRehydrated } = await import('@/stores/authStore');
  await authStoreRehydrated;
});
