/* Slot calls of the scanning library's interfaces; see kdx_slots.h. */
#include "kdx_slots.h"

/* Every slot is read as this generic function-pointer type and then cast back to the slot's real
   signature before the call, because calling through `slot_fn` itself would not match the callee's
   parameters. */
typedef void (*slot_fn)(void);

/* The object's first word points at its table of virtual functions. */
static slot_fn slot(const void* object, int position) {
    /* `object` must be the address of the interface subobject, as the tests get it by
       `static_cast` to the interface, so that its first word is that interface's table; `position`
       counts whole function pointers from the table's start, so position 2 is the table's third
       entry. */
    const slot_fn* const* table = (const slot_fn* const*)object;
    return (*table)[position];
}

/* `type` must spell the implementation's full parameter list with the object first, in the place
   of the receiver; a mismatch in order or width passes arguments in the wrong registers or slots,
   with no error at compile time. */
#define SLOT(object, position, type) ((type)slot(object, position))

int32_t kdx_storage_open(void* area, int32_t mode) {
    /* Storage slot 0; `mode` is handed through unchanged, and the storage tests open with 1 for
       writing and 0 for reading only. */
    return SLOT(area, 0, int32_t(*)(void*, int32_t))(area, mode);
}

void kdx_storage_close(void* area) {
    SLOT(area, 1, void (*)(void*))(area);
}

int32_t kdx_storage_read(void* area, unsigned long offset, void* buffer, unsigned long length) {
    /* Offset and length stay `unsigned long` here, matching the slot's declared parameters, so
       they are not narrowed on the way. */
    return SLOT(area, 2, int32_t(*)(void*, unsigned long, void*, unsigned long))(area, offset,
                                                                                 buffer, length);
}

int32_t kdx_storage_write(void* area, unsigned long offset, const void* data,
                          unsigned long length) {
    return SLOT(area, 3, int32_t(*)(void*, unsigned long, const void*, unsigned long))(
            area, offset, data, length);
}

int32_t kdx_storage_erase_all(void* area) {
    return SLOT(area, 4, int32_t(*)(void*))(area);
}

int32_t kdx_storage_flush(void* area) {
    return SLOT(area, 5, int32_t(*)(void*))(area);
}

int32_t kdx_i2c_init(void* i2c) {
    return SLOT(i2c, 0, int32_t(*)(void*))(i2c);
}

int32_t kdx_i2c_deinit(void* i2c) {
    return SLOT(i2c, 1, int32_t(*)(void*))(i2c);
}

int32_t kdx_i2c_read(void* i2c, uint8_t address, uint8_t* data, uint32_t length) {
    /* The slot's function takes a fifth `int32_t` that `kdx_i2c_read` does not expose; this call
       always passes 0 there, and `kdx_i2c_write` does the same. */
    return SLOT(i2c, 2, int32_t(*)(void*, uint8_t, uint8_t*, uint32_t, int32_t))(i2c, address, data,
                                                                                 length, 0);
}

int32_t kdx_i2c_write(void* i2c, uint8_t address, const uint8_t* data, uint32_t length) {
    return SLOT(i2c, 3, int32_t(*)(void*, uint8_t, const uint8_t*, uint32_t, int32_t))(
            i2c, address, data, length, 0);
}

int32_t kdx_camera_init(void* camera, const uint32_t params[2]) {
    /* The two-word record is passed as a pointer to its first word, per the header as {height,
       width}; the callee reads both words through it. */
    return SLOT(camera, 0, int32_t(*)(void*, const uint32_t*))(camera, params);
}

int32_t kdx_camera_deinit(void* camera) {
    return SLOT(camera, 1, int32_t(*)(void*))(camera);
}

int32_t kdx_camera_start(void* camera) {
    return SLOT(camera, 2, int32_t(*)(void*))(camera);
}

int32_t kdx_camera_stop(void* camera) {
    return SLOT(camera, 3, int32_t(*)(void*))(camera);
}

void kdx_camera_register_notify_client(void* camera, void* client) {
    SLOT(camera, 4, void (*)(void*, void*))(camera, client);
}

void kdx_camera_acquire_frame(void* camera, void* buffer) {
    SLOT(camera, 5, void (*)(void*, void*))(camera, buffer);
}

void kdx_camera_hardware_reset(void* camera) {
    SLOT(camera, 6, void (*)(void*))(camera);
}

/* Only this allocator slot takes the object as `const`; the callee fills the record at `info`,
   whose size the caller must provide. */
int32_t kdx_allocator_get_buffer_info(const void* allocator, void* info) {
    return SLOT(allocator, 0, int32_t(*)(const void*, void*))(allocator, info);
}

int32_t kdx_allocator_create_buffer(void* allocator, void** buffer) {
    /* The created buffer comes back through `buffer`, not the return value, which carries the
       status. */
    return SLOT(allocator, 1, int32_t(*)(void*, void**))(allocator, buffer);
}

int32_t kdx_allocator_destroy_buffer(void* allocator, void* buffer) {
    return SLOT(allocator, 2, int32_t(*)(void*, void*))(allocator, buffer);
}

void kdx_allocator_cache_invalidate(void* allocator, void* buffer) {
    SLOT(allocator, 3, void (*)(void*, void*))(allocator, buffer);
}

void kdx_usart_get_port_name(void* usart, char* name) {
    SLOT(usart, 0, void (*)(void*, char*))(usart, name);
}

void kdx_usart_hardware_reset(void* usart) {
    SLOT(usart, 1, void (*)(void*))(usart);
}

void* kdx_usart_get_io_handler(void* usart, int32_t line) {
    /* The returned pointer is itself an object with its own table, on which
       `kdx_usart_io_set_state` and `kdx_usart_io_get_state` call positions 0 and 1. */
    return SLOT(usart, 2, void* (*)(void*, int32_t))(usart, line);
}

void kdx_usart_io_set_state(void* io, int32_t state) {
    SLOT(io, 0, void (*)(void*, int32_t))(io, state);
}

int32_t kdx_usart_io_get_state(void* io) {
    return SLOT(io, 1, int32_t(*)(void*))(io);
}

int32_t kdx_spi_init(void* spi, const uint32_t params[3]) {
    return SLOT(spi, 0, int32_t(*)(void*, const uint32_t*))(spi, params);
}

int32_t kdx_spi_deinit(void* spi) {
    return SLOT(spi, 1, int32_t(*)(void*))(spi);
}

void kdx_spi_hardware_reset(void* spi) {
    SLOT(spi, 2, void (*)(void*))(spi);
}

void* kdx_spi_get_io_handler(void* spi, int32_t line) {
    /* As with the serial interface, the result is an I/O object; the SPI one has a third position,
       used by `kdx_spi_io_register_status_changed_client`. */
    return SLOT(spi, 3, void* (*)(void*, int32_t))(spi, line);
}

int32_t kdx_spi_transfer(void* spi, const uint8_t* tx, uint8_t* rx, unsigned int length) {
    /* The length is `unsigned int`, and `tx` and `rx` each need at least that many bytes. */
    return SLOT(spi, 4, int32_t(*)(void*, const uint8_t*, uint8_t*, unsigned int))(spi, tx, rx,
                                                                                   length);
}

void kdx_spi_io_set_state(void* io, int32_t state) {
    SLOT(io, 0, void (*)(void*, int32_t))(io, state);
}

int32_t kdx_spi_io_get_state(void* io) {
    return SLOT(io, 1, int32_t(*)(void*))(io);
}

void kdx_spi_io_register_status_changed_client(void* io, void* client) {
    SLOT(io, 2, void (*)(void*, void*))(io, client);
}
